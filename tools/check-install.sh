#!/usr/bin/env bash
# Installs a build into a staging directory as `make install` does and checks what
# lands there, uninstalls it again, then lints the manual page with mandoc and groff.
# Usage: check-install.sh BUILD_DIR MANUAL_PAGE
set -euo pipefail
build=$1 manual=$2
here=$(cd "$(dirname "$0")" && pwd)
stage=$(mktemp -d "${TMPDIR:-/tmp}/sectiii-stage-XXXXXX")
trap 'rm -rf "$stage"' EXIT

# The install's own component, so that its manifest is not the one a real
# `make install` from this build left for `make uninstall`.
DESTDIR="$stage" cmake --install "$build" --prefix /usr --strip --component Unspecified >/dev/null
manifest=$build/install_manifest_Unspecified.txt
binary=$stage/usr/bin/sectiii
test -x "$binary" || { echo "missing usr/bin/sectiii" >&2; exit 1; }
test -f "$stage/usr/share/man/man1/sectiii.1" || { echo "missing the manual page" >&2; exit 1; }
if readelf -S --wide "$binary" | grep -qE '\.(symtab|debug_info)'; then
    echo "the installed program is not stripped" >&2
    exit 1
fi

"$here/uninstall.sh" "$manifest" "$stage" >/dev/null
left=$(find "$stage" -mindepth 1)
if [ -n "$left" ]; then
    echo "left behind by the uninstall:" >&2
    echo "$left" >&2
    exit 1
fi

lint=$(mandoc -T lint -W warning "$manual" 2>&1 || true)
if [ -n "$lint" ]; then echo "$lint" >&2; exit 1; fi
warnings=$(groff -ww -man -Tutf8 -z "$manual" 2>&1)
if [ -n "$warnings" ]; then echo "$warnings" >&2; exit 1; fi
echo "installed, uninstalled and linted"
