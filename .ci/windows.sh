#!/usr/bin/env bash
# The Windows build on a fresh Debian machine: MinGW-w64 (the -posix thread model, which
# GoogleTest's std::mutex needs) and GoogleTest's sources for the cross-build, wine to run the
# tests and the whole-run comparison with the Linux build (build/novra, made by .ci/run first),
# and the release ZIP with novra.exe.
set -euo pipefail
cd "$(dirname "$0")/.."

export DEBIAN_FRONTEND=noninteractive
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! command -v wine >/dev/null ||
   [ ! -d /usr/src/googletest ]; then
  apt-get update -qq
  apt-get install -y --no-install-recommends \
    g++-mingw-w64-x86-64-posix wine wine64 googletest python3 zip unzip
fi
export WINEDEBUG=-all
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-novra}"
wineboot -i >/dev/null 2>&1 || true

cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
cmake --build build-win
# Now and then wine fails to start one of many test programs started at once: that test then
# fails at once without a line of output. The tests that failed are run once more, one at a time,
# and must pass then; the first failure and its output stay in the log.
if ! ctest --test-dir build-win --output-on-failure -j"$(nproc)"; then
  echo "== the tests that failed, once more, one at a time"
  ctest --test-dir build-win --output-on-failure --rerun-failed
fi

echo "== the same runs on Linux and under wine"
python3 tests/windows/compare_runs.py --linux build/novra --windows build-win/novra.exe

echo "== the release ZIP"
(cd build-win && cpack -G ZIP >/dev/null)
zip=$(ls build-win/novra-*-win64.zip)
unzip -l "$zip" | grep -q 'bin/novra.exe' || { echo "FAIL: $zip holds no novra.exe"; exit 1; }
echo "ok: $zip"
