#!/bin/sh
# After a test run (CTest's post-test command, so its lines come last, after CTest's summary):
# every end-to-end test of this run that was skipped or checked less because a program is
# missing, with the test's own word on what to install. The tests print that word as a line
# "SKIP: ..." (the test did not run) or "NOTE: ..." (a part of it did not); CTest keeps each
# test's output in its log of the run, LastTest.log.tmp while the run goes on.
# Usage: skipped_summary.sh BUILD_DIR
# Always exits 0: a skipped test is told here, it does not fail the run.
build=$1
log="$build/Testing/Temporary/LastTest.log.tmp"
[ -f "$log" ] || log="$build/Testing/Temporary/LastTest.log"
[ -f "$log" ] || exit 0

found=$(awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $3; output = 0; next }
  /^Output:$/ { output = 1; next }
  /^<end of output>$/ { output = 0; next }
  output && /^(SKIP|NOTE): / { print "  " name ": " $0 }
' "$log")
[ -n "$found" ] || exit 0
echo
echo "Not every test ran in full; each line says why, and what to install (apt-get install ...)"
echo "to run it:"
echo "$found"
exit 0
