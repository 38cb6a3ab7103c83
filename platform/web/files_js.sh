#!/bin/sh
# files_js.sh OUT NAME FILE [NAME FILE ...]: the files in base64, in one script that
# a page opened straight from disk can run (it may not fetch files beside it).
set -eu
out=$1
shift
{
    printf 'var sectiiiFiles = {\n'
    while [ $# -gt 1 ]; do
        printf '  "%s": "' "$1"
        base64 -w0 "$2"
        printf '",\n'
        shift 2
    done
    printf '};\n'
} >"$out.part"
mv "$out.part" "$out"
