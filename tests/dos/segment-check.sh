#!/usr/bin/env bash
# segment-check.sh COM.LD DATA RESERVE: links a .COM of DATA bytes of data with a
# stack reserve of RESERVE bytes through the program's linker script, so that a test
# sees the script's check of the 64 KiB segment pass or fail.
set -euo pipefail
script=${1:?com.ld} data=${2:?data bytes} reserve=${3:?reserve bytes}
dir=$(mktemp -d "${TMPDIR:-/tmp}/sectiii-segment-XXXXXX")
trap 'rm -rf "$dir"' EXIT
echo "__stack_deepest_calls = 0; __stack_reserve = $reserve;" >"$dir/stack_reserve.ld"
printf '.section .text.start,"ax"\n.globl _start\n_start: ret\n.data\n.fill %d, 1, 1\n' "$data" |
    as --32 -o "$dir/image.o"
# The program's link, but that nothing here is referred to and all of it must stay.
read -ra link < <("$(dirname "$0")/../../platform/dos/flags.sh" link)
ld "${link[@]}" --no-gc-sections -L "$dir" -T "$script" "$dir/image.o" -o "$dir/image.elf"
echo "fits: $data bytes of data and a $reserve-byte stack"
