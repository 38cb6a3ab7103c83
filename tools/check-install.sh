#!/usr/bin/env bash
# Installs a build into a staging directory and checks what lands there, then lints
# the manual page with mandoc and groff.
set -euo pipefail
build=$1 manual=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
test -x "$stage/usr/bin/sectiii" || { echo "missing usr/bin/sectiii" >&2; exit 1; }
test -f "$stage/usr/share/man/man1/sectiii.1" || { echo "missing the manual page" >&2; exit 1; }
lint=$(mandoc -T lint -W warning "$manual" 2>&1 || true)
if [ -n "$lint" ]; then echo "$lint" >&2; exit 1; fi
warnings=$(groff -ww -man -Tutf8 -z "$manual" 2>&1)
if [ -n "$warnings" ]; then echo "$warnings" >&2; exit 1; fi
echo "installed and linted"
