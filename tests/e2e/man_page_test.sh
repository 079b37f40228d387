#!/bin/sh
# The manual page formats without a single groff warning (-ww: all of them), and its title line
# carries the project's version.
# Usage: man_page_test.sh MAN_PAGE VERSION
# Exit code 77 (skipped) when groff is not installed.
set -eu
page=$1 version=$2

if ! command -v groff >/dev/null 2>&1; then
  echo "SKIP: groff not found; install groff-base (apt-get install groff-base) to check the manual page"
  exit 77
fi

warnings=$(groff -man -ww -z "$page" 2>&1) || { echo "FAIL: groff failed: $warnings"; exit 1; }
if [ -n "$warnings" ]; then
  echo "FAIL: groff -man -ww warns about $page:"
  echo "$warnings"
  exit 1
fi
# As an operator reads it: man -l with every groff warning on.
if command -v man >/dev/null 2>&1; then
  warnings=$(MANWIDTH=80 man --warnings=all -l "$page" 2>&1 >/dev/null) ||
    { echo "FAIL: man -l failed: $warnings"; exit 1; }
  if [ -n "$warnings" ]; then
    echo "FAIL: man -l warns about $page:"
    echo "$warnings"
    exit 1
  fi
else
  echo "NOTE: man not found; the page was not checked as man -l shows it (apt-get install man-db)"
fi
if ! grep -q "^\.TH NOVRA 1 .* \"NOVRA $version\" " "$page"; then
  echo "FAIL: the .TH line of $page does not name NOVRA $version: $(grep '^\.TH' "$page")"
  exit 1
fi
echo "ok: $page is clean under groff -man -ww and names NOVRA $version"
