#!/bin/sh
# The README's sample output is what the bundled example really prints for its main job: the
# same lines (the report lines in any order, as the folder's order decides; trailing blanks,
# which a README cannot show, left out), but the elapsed time. And its package list for the
# full test run holds what CI installs for it.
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

# The README's package list is complete for the full test run: it holds every package CI
# installs for the build and the tests (CI also installs ca-certificates, gzip, which Debian
# always has, and strace, which only the benchmarks use).
ci="$(dirname "$readme")/.ci/run"
if [ -f "$ci" ]; then
  packages() { # the words after "apt-get install" up to the end of its command, one a line
    awk '/apt-get install/ { on = 1 } on { print } on && !/\\$/ { on = 0 }' "$1" |
      tr ' ' '\n' | grep -E '^[a-z0-9][a-z0-9.+-]+$' | grep -vx -e apt-get -e install | sort -u
  }
  packages "$ci" | grep -vx -e ca-certificates -e gzip -e strace >"$work/ci"
  packages "$readme" >"$work/listed"
  missing=$(comm -23 "$work/ci" "$work/listed")
  [ -z "$missing" ] || { echo "FAIL: the README's package list lacks:" $missing; exit 1; }
fi

# The README is the operator's guide, read to the end: the reference belongs in the man page.
lines=$(wc -l <"$readme")
if [ "$lines" -gt 300 ]; then
  echo "FAIL: README.md has $lines lines; the operator's guide keeps within 300"
  exit 1
fi
echo "ok: README's sample output is what the example prints, its package list what CI installs, within 300 lines"
