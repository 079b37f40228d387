# What `cmake --install` puts beside the program, and the Debian package `cpack -G DEB` builds
# from the same install rules. The program itself is installed by the top CMakeLists.txt.
include(GNUInstallDirs)

install(FILES ${PROJECT_SOURCE_DIR}/man/novra.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/examples/NOVRA.CFG
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME novra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "NOVRA developers")
set(CPACK_PACKAGE_CONTACT "NOVRA developers <novra@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "set or strip Crash and Hold on FidoNet netmail")
set(CPACK_PACKAGE_DESCRIPTION
  "NOVRA crashes or holds all outgoing netmail to the destinations a FidoNet
node operator names (net/node.point, with patterns for all points of a node,
all nodes of a net or every message), or strips those marks again. It works
on a netmail folder of stored messages (*.MSG, FTS-0001) as mail editors and
tossers keep it, changes only the attribute word of unsent messages, and
returns the number of messages it changed as its exit code.")
set(CPACK_STRIP_FILES TRUE)

# The program needs the C and C++ runtime only (libgcc-s1 comes with libstdc++6). The floors
# are what dpkg-shlibdeps finds for a build on Debian 12; the package test runs dpkg-shlibdeps
# on the packaged program and fails when this line no longer covers it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libstdc++6 (>= 11)")
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

include(CPack)
