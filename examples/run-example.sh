#!/usr/bin/env bash
# Runs NOVRA on a copy of the example netmail folder, so the repository's files stay as they are.
# Usage: examples/run-example.sh [path/to/novra] [arguments...]   (default: 250/10 /C)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
novra="$(cd "$(dirname "${1:-build/novra}")" && pwd)/$(basename "${1:-build/novra}")"
shift || true
[ $# -gt 0 ] || set -- 250/10 /C
work="$(mktemp -d "${TMPDIR:-/tmp}/novra-example.XXXXXX")"
cp -r "$here/NOVRA.CFG" "$here/netmail" "$work/"
cd "$work"
status=0
"$novra" "$@" || status=$?
echo
echo "(exit code $status; the changed copy is in $work)"
