#!/bin/sh
# The Debian package as an operator gets it: `cpack -G DEB` from the build, `dpkg-deb -I` fields
# and file list, the installed files themselves, and the packaged novra run (from a temporary
# root, `dpkg-deb -x`) on the bundled example with the packaged NOVRA.CFG. Its run must end
# exactly like the same run of the program logic with the instant clock: console output (but
# the elapsed time), exit code and every message file's bytes.
# `cmake --install` into a temporary prefix must give the same layout under bin/ and share/.
# Usage: debian_package_test.sh CPACK CMAKE BUILD_DIR SOURCE_DIR VERSION NOVRA_INSTANT
# Exit code 77 (skipped) when dpkg-deb or dpkg-shlibdeps (dpkg-dev) is not installed.
set -eu
cpack=$1 cmake=$2 build=$3 source=$4 version=$5 instant=$6

for tool in dpkg-deb:dpkg dpkg:dpkg dpkg-shlibdeps:dpkg-dev; do
  if ! command -v "${tool%:*}" >/dev/null 2>&1; then
    echo "SKIP: ${tool%:*} not found; install ${tool#*:} (apt-get install ${tool#*:}) to build and check the package"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/novra-deb.XXXXXX")
fail() {
  echo "FAIL: $*"
  echo "(files kept in $work)"
  exit 1
}

# Build the package into a folder of its own, so parallel tests do not share CPack's work area.
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
arch=$(dpkg --print-architecture)
deb="$work/pkg/novra_${version}_${arch}.deb"
[ -f "$deb" ] || { ls -l "$work/pkg"; fail "no $deb"; }

# Control fields.
dpkg-deb -f "$deb" >"$work/control"
field() { dpkg-deb -f "$deb" "$1"; }
check_field() {
  [ "$(field "$1")" = "$2" ] || fail "field $1 is '$(field "$1")', expected '$2'"
}
check_field Package novra
check_field Version "$version"
check_field Architecture "$arch"
check_field Section mail
check_field Priority optional
# A static novra (the default) depends on nothing; a dynamic one on libc6 and libstdc++6 only.
depends=$(field Depends)
if [ -n "$depends" ]; then
  [ "$(echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | sort | tr '\n' ' ')" = \
    "libc6 libstdc++6 " ] || fail "Depends '$depends' names more than libc6 and libstdc++6"
fi
check_field Maintainer "NOVRA developers <novra@fidonet.example.org>"
field Description | head -n 1 | grep -qx "set or strip Crash and Hold on FidoNet netmail" ||
  fail "Description does not start with the summary line: $(field Description)"
[ "$(field Description | wc -l)" -ge 3 ] || fail "Description has no long text"
# The long text names the three stores NOVRA works on.
for store in '*.MSG' 'JAM message base' 'Binkley-style outbound'; do
  field Description | tr '\n' ' ' | sed 's/  */ /g' | grep -qF "$store" ||
    fail "Description does not name $store: $(field Description)"
done
dpkg-deb -I "$deb" >/dev/null || fail "dpkg-deb -I cannot read the package"

# Debian's own checks: no error and no warning (CI installs lintian; elsewhere it is said when
# it is missing).
if command -v lintian >/dev/null 2>&1; then
  lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log"; fail "lintian finds errors or warnings"; }
  echo "lintian: $(grep -c '^[EW]:' "$work/lintian.log") errors and warnings"
else
  echo "NOTE: lintian not found; the package was not checked by it (apt-get install lintian)"
fi

# Exactly these files, nothing from the build or the tests: the README beside the pages of
# docs/ and the pipeline example it links to, as in the source tree.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$work/files"
{
  cat <<EOF
./usr/bin/novra
./usr/share/doc/novra/NOVRA.CFG
./usr/share/doc/novra/README.md
./usr/share/doc/novra/changelog.gz
./usr/share/doc/novra/copyright
./usr/share/doc/novra/examples/pipeline/README.md
./usr/share/doc/novra/examples/pipeline/binkd.cfg.in
./usr/share/doc/novra/examples/pipeline/crash-and-poll.sh
./usr/share/doc/novra/examples/pipeline/crashmail.prefs.in
./usr/share/man/man1/novra.1.gz
EOF
  for page in "$source"/docs/*.md; do echo "./usr/share/doc/novra/docs/${page##*/}"; done
} | sort >"$work/files.expected"
if [ -z "$depends" ]; then
  echo ./usr/share/lintian/overrides/novra >>"$work/files.expected"
  sort -o "$work/files.expected" "$work/files.expected"
fi
diff -u "$work/files.expected" "$work/files" || fail "the package holds other files"

root="$work/root"
dpkg-deb -x "$deb" "$root"
gzip -dc "$root/usr/share/man/man1/novra.1.gz" | cmp - "$source/man/novra.1" ||
  fail "packaged man page differs"
cmp "$root/usr/share/doc/novra/copyright" "$source/packaging/copyright" ||
  fail "packaged copyright differs"
cmp "$root/usr/share/doc/novra/README.md" "$source/README.md" || fail "packaged README differs"
cmp "$root/usr/share/doc/novra/NOVRA.CFG" "$source/examples/NOVRA.CFG" ||
  fail "packaged NOVRA.CFG differs"
for f in "$source"/docs/*.md "$source"/examples/pipeline/*; do
  rel=${f#"$source"/}
  cmp "$root/usr/share/doc/novra/$rel" "$f" || fail "packaged $rel differs"
done
# Every link of the packaged README to a file finds it in the package, beside the README.
grep -o '\]([^)]*)' "$root/usr/share/doc/novra/README.md" | sed 's/^](//; s/)$//; s/#.*//' |
  sort -u >"$work/links"
[ -s "$work/links" ] || fail "the README links to nothing: the check of its links found no link"
while read -r link; do
  case "$link" in
    '' | *://* | mailto:*) continue ;;
  esac
  [ -e "$root/usr/share/doc/novra/$link" ] ||
    fail "the packaged README links to $link, which the package does not hold"
done <"$work/links"

if [ -z "$depends" ] && readelf -d "$root/usr/bin/novra" 2>/dev/null | grep -q NEEDED; then
  fail "Depends is empty, but the packaged novra needs shared libraries"
fi

# Depends covers what the packaged program needs, by dpkg-shlibdeps: libc6 and libstdc++6 at
# versions no newer than the line gives; libgcc-s1 comes with libstdc++6; nothing else.
mkdir -p "$work/shlibs/debian"
: >"$work/shlibs/debian/control"
needs=$(cd "$work/shlibs" && dpkg-shlibdeps -O "$root/usr/bin/novra" 2>/dev/null) ||
  fail "dpkg-shlibdeps failed on the packaged novra"
echo "${needs#shlibs:Depends=}" | tr ',' '\n' | sed 's/^ *//' >"$work/needs"
while read -r pkg op floor; do
  floor=${floor%)}
  [ -n "$pkg" ] || continue  # a static program needs nothing
  case "$pkg" in
    libgcc-s1) continue ;;
    libc6 | libstdc++6) ;;
    *) fail "the packaged novra needs $pkg, beyond libc6 and libstdc++6" ;;
  esac
  given=$(echo "$depends" | tr ',' '\n' | sed -n "s/^ *$pkg (>= \(.*\))\$/\1/p")
  [ -n "$given" ] && [ "$op" = "(>=" ] && dpkg --compare-versions "$given" ge "$floor" ||
    fail "Depends '$depends' does not cover $pkg $op $floor)"
done <"$work/needs"

# The packaged program (real clock) and the instant one on two copies of the example.
run() { # run NAME PROGRAM: the example with the packaged NOVRA.CFG, main job 250/10 /C
  mkdir "$work/$1"
  cp "$root/usr/share/doc/novra/NOVRA.CFG" "$work/$1/NOVRA.CFG"
  cp -R "$source/examples/netmail" "$work/$1/netmail"
  status=0
  (cd "$work/$1" && "$2" 250/10 /C >"$work/$1.out" 2>"$work/$1.err") || status=$?
  echo "$status" >"$work/$1.status"
  grep -av '^Elapsed Time      - ' "$work/$1.out" >"$work/$1.shown" || true
}
run packaged "$root/usr/bin/novra"
run instant "$instant"
if [ -s "$work/packaged.err" ]; then
  fail "packaged novra wrote to standard error: $(cat "$work/packaged.err")"
fi
cmp "$work/packaged.status" "$work/instant.status" ||
  fail "exit code $(cat "$work/packaged.status"), the instant program gives $(cat "$work/instant.status")"
[ "$(cat "$work/packaged.status")" -ge 1 ] || fail "the main job changed no example message"
cmp "$work/packaged.shown" "$work/instant.shown" || fail "console output differs (see $work)"
grep -aq '^Elapsed Time      - [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'"$(printf '\r')"'$' "$work/packaged.out" ||
  fail "no elapsed time line"
for f in "$work/instant/netmail/"*; do
  cmp "$f" "$work/packaged/netmail/$(basename "$f")" || fail "$(basename "$f") differs after the run"
done

# cmake --install lays out the same files under any prefix.
"$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install failed"; }
(cd "$work/prefix" && find . -type f | sort) >"$work/installed"
sed 's#^\./usr/#./#' "$work/files.expected" | diff -u - "$work/installed" ||
  fail "cmake --install puts other files"

rm -rf "$work"
echo "ok: novra_${version}_${arch}.deb: fields, files, and its novra runs the example as tested"
