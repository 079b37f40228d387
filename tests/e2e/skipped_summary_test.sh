#!/bin/sh
# skipped_summary.sh on a log of CTest's form: it names each test's SKIP and NOTE lines of its
# output, under the test's name, and nothing from the command lines CTest logs (a test whose
# command holds "SKIP:" was not skipped), nor anything when no test was skipped.
# Usage: skipped_summary_test.sh SKIPPED_SUMMARY
set -eu
summary=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/novra-skipped.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Testing/Temporary"

entry() { # entry N NAME COMMAND OUTPUT...
  n=$1 name=$2 command=$3
  shift 3
  printf '%s/3 Testing: %s\n%s/3 Test: %s\nCommand: %s\nDirectory: /b\n' "$n" "$name" "$n" "$name" "$command"
  printf 'Output:\n----------------------------------------------------------\n'
  for line in "$@"; do printf '%s\n' "$line"; done
  printf '<end of output>\nTest time =   0.01 sec\n'
  printf -- '----------------------------------------------------------\nTest Passed.\n\n'
}
{
  echo "Start testing: Jan 01 00:00 UTC"
  entry 1 e2e.pipeline '"python3" "pipeline_e2e.py"' \
    "SKIP: binkd not found; install Debian's package of the same name (apt-get install binkd) to run this test"
  entry 2 e2e.echo '"sh" "-c" "echo SKIP: not really"' "ok: ran"
  entry 3 e2e.debian_package '"sh" "debian_package_test.sh"' "lintian: 0" \
    "NOTE: lintian not found; the package was not checked by it (apt-get install lintian)" "ok: done"
  echo "End testing: Jan 01 00:00 UTC"
} >"$work/Testing/Temporary/LastTest.log.tmp"
# An older run's log, which the run going on replaces: never read while the run's own is there.
entry 1 e2e.old '"sh"' "SKIP: from an earlier run" >"$work/Testing/Temporary/LastTest.log"

cat >"$work/expected" <<'EOF2'

Not every test ran in full; each line says why, and what to install (apt-get install ...)
to run it:
  e2e.pipeline: SKIP: binkd not found; install Debian's package of the same name (apt-get install binkd) to run this test
  e2e.debian_package: NOTE: lintian not found; the package was not checked by it (apt-get install lintian)
EOF2
sh "$summary" "$work" >"$work/shown"
diff -u "$work/expected" "$work/shown" || { echo "FAIL: the summary of skipped tests differs"; exit 1; }

entry 1 e2e.man_page '"sh"' "ok: clean" >"$work/Testing/Temporary/LastTest.log.tmp"
[ -z "$(sh "$summary" "$work")" ] || { echo "FAIL: a run without skips has a summary"; exit 1; }
echo "ok: the summary names each skipped test's SKIP and NOTE lines, and nothing else"
