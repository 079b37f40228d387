#!/usr/bin/env bash
# Builds what the benchmarks need (Release, in a build folder of their own) and runs them all:
#   bench/run.sh            the full run: N = 1,000 / 10,000 / 100,000, system calls, pauses,
#                           JAM bases of 10,000 and 100,000 messages
#   bench/run.sh --smoke    N = 200 (a folder and a JAM base), three runs each, no pauses: a
#                           few seconds, for CI
# Further options go to bench/harness.py (--help lists them). BUILD_DIR chooses the build folder.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(dirname "$here")"
build="${BUILD_DIR:-$repo/build-bench}"

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target novra novra_floor novra_jam_floor novra_outbound_floor novra_list_floor novra_bench_measure >/dev/null

exec python3 -B "$here/harness.py" --programs "$build/bench/programs.txt" "$@"
