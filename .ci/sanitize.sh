#!/usr/bin/env bash
# The whole test suite a second time, built with AddressSanitizer and
# UndefinedBehaviorSanitizer (-DNOVRA_SANITIZE=ON) in build-sanitize/. Any sanitizer report ends
# the test that met it with a failure.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNOVRA_SANITIZE=ON
cmake --build build-sanitize

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)"
