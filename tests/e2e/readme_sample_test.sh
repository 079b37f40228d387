#!/bin/sh
# The README's sample output is what the bundled example really prints for its main job: the
# same lines (the report lines in any order, as the folder's order decides; trailing blanks,
# which a README cannot show, left out), but the elapsed time.
# Usage: readme_sample_test.sh README NOVRA EXAMPLES
set -eu
readme=$1 novra=$2 examples=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/novra-readme.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -R "$examples/NOVRA.CFG" "$examples/netmail" "$work/"
(cd "$work" && "$novra" --plain --no-pause 250/10 /C >"$work/out") || true
# The sample block: from the title line to the elapsed time, indented by four blanks.
awk '/^    NOVRA 1.0 - /{on=1} on{print} on && /^    Elapsed Time/{exit}' "$readme" |
  sed 's/^    //; s/ *$//' | grep -v '^Elapsed Time' | sort >"$work/sample"
sed 's/ *$//' "$work/out" | grep -v '^Elapsed Time' | sort >"$work/shown"
if ! diff -u "$work/sample" "$work/shown"; then
  echo "FAIL: README's sample output differs from the example's run (lines sorted above)"
  exit 1
fi
echo "ok: README's sample output is what the example prints"
