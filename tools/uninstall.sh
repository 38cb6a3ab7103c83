#!/usr/bin/env bash
# Removes the files an install put in place, as CMake's manifest of it lists them
# (under the prefix; the staging directory, DESTDIR, is put in front). Under a
# staging directory the directories left empty go too, up to the staging directory
# itself; outside one, directories are never touched.
# Usage: uninstall.sh MANIFEST [STAGE]
set -euo pipefail
manifest=${1:?install manifest}
stage=${2:-}

if [ ! -f "$manifest" ]; then
    echo "nothing to uninstall: $manifest not found (make install writes it)" >&2
    exit 1
fi
if [ -n "$stage" ]; then
    stage=$(realpath -m -- "$stage")
fi

while IFS= read -r installed || [ -n "$installed" ]; do
    [ -n "$installed" ] || continue
    file=$stage$installed
    if [ -e "$file" ] || [ -L "$file" ]; then
        rm -f -- "$file"
        echo "-- Removed: $file"
    fi
    if [ -n "$stage" ]; then
        dir=$(dirname -- "$(realpath -m -- "$file")")
        while [[ $dir == "$stage"/* ]] && rmdir -- "$dir" 2>/dev/null; do
            dir=$(dirname -- "$dir")
        done
    fi
done <"$manifest"
rm -f -- "$manifest"
