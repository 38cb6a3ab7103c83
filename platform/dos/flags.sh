#!/bin/sh
# flags.sh SET...: the named sets of the DOS build's flags (flags.txt), on one line,
# for the scripts that compile as the DOS build does.
set -eu
list=$(dirname "$0")/flags.txt
flags=
for set in "$@"; do
    line=$(sed -n "s/^$set: *//p" "$list")
    [ -n "$line" ] || { echo "flags.sh: no set $set in $list" >&2; exit 1; }
    flags="$flags${flags:+ }$line"
done
printf '%s\n' "$flags"
