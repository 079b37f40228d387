#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/, then runs every target for a bounded time
# (NOVRA_FUZZ_SECONDS, 30 by default), all at once, each from a copy of its committed seed corpus.
# Any crash, leak, timeout, sanitizer report or broken invariant fails the script; the input that
# caused it is kept in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${NOVRA_FUZZ_SECONDS:-30}"
targets=(config_item command_line number_rule header_update whole_run jam_header jam_run bso outbound_run)

have_libfuzzer() {
  command -v clang++ >/dev/null 2>&1 &&
    ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1
}
if ! have_libfuzzer; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y --no-install-recommends clang libclang-rt-dev
  fi
fi
if ! have_libfuzzer; then
  echo "fuzz.sh: clang++ with libFuzzer (Debian: clang libclang-rt-dev) is not available" >&2
  exit 1
fi

cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNOVRA_FUZZ=ON -DNOVRA_SANITIZE=ON -DNOVRA_TESTS=OFF
cmake --build build-fuzz --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
rm -rf build-fuzz/work build-fuzz/artifacts
mkdir -p build-fuzz/artifacts
pids=()
for t in "${targets[@]}"; do
  # New inputs go to a copy, so that the committed seeds stay small.
  mkdir -p "build-fuzz/work/$t"
  cp fuzz/corpus/"$t"/* "build-fuzz/work/$t/"
  build-fuzz/fuzz/"fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
    -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$t-" "build-fuzz/work/$t" \
    >"build-fuzz/work/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "build-fuzz/work/$t.log" | grep -o '[0-9]*$' || true)
    echo "fuzz_$t: ${seconds} s, ${runs:-?} inputs, no failure"
  else
    failed=1
    echo "fuzz_$t: FAILED; the end of its log:"
    tail -n 40 "build-fuzz/work/$t.log"
  fi
done
ls build-fuzz/artifacts/* 2>/dev/null && echo "inputs that failed are kept above"
exit "$failed"
