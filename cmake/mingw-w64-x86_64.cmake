# Cross-building NOVRA for 64-bit Windows with Debian's MinGW-w64 (package
# g++-mingw-w64-x86-64-posix), tests run under wine:
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The -posix compilers: the win32 thread model lacks std::mutex, which GoogleTest needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# novra.exe and the tests run alone: the C++ runtime and the threads are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
find_program(NOVRA_WINE NAMES wine wine64)
if(NOVRA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NOVRA_WINE})
endif()
