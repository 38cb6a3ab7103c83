#!/usr/bin/env bash
# segment-use.sh NM ELF COM OUT: how SECTIII.COM fills its 64 KiB segment, from the
# linker's symbols, written to OUT and shown, and as "name value" lines to
# OUT's directory's layout.txt for the tests. The link itself fails when it no
# longer fits with room to spare (com.ld).
set -euo pipefail
nm=${1:?nm} elf=${2:?elf} com=${3:?com} out=${4:?out}

symbol() {
    local hex
    hex=$("$nm" "$elf" | awk -v name="$1" '$3 == name { print $1 }')
    [ -n "$hex" ] || { echo "segment-use.sh: no symbol $1" >&2; exit 1; }
    echo $((16#$hex))
}
image_end=$(symbol __image_end)
bss_end=$(symbol __bss_end)
resident_end=$(symbol __resident_end)
reserve=$(symbol __stack_reserve)
deepest=$(symbol __stack_deepest_calls)
rodata_start=$(symbol __rodata_start)
data_start=$(symbol __data_start)

code=$((rodata_start - 0x100))
constants=$((data_start - rodata_start))
data=$((image_end - data_start))
bss=$((bss_end - image_end))
used=$((bss_end + reserve))
{
    echo "SECTIII.COM: $(stat -c %s "$com") bytes"
    echo "  PSP                 256"
    echo "  code              $(printf %6d $code)"
    echo "  constant data     $(printf %6d $constants)"
    echo "  data              $(printf %6d $data)"
    echo "  uninitialised     $(printf %6d $bss)"
    echo "  stack reserve     $(printf %6d $reserve)  (deepest calls $deepest)"
    echo "  in all            $(printf %6d $used) of 65536, $((65536 - used)) to spare"
    echo "  kept while the section-I program runs: $resident_end"
} | tee "$out"
{
    echo "bss_end $bss_end"
    echo "stack_reserve $reserve"
    echo "deepest_calls $deepest"
    echo "resident_end $resident_end"
    echo "code_end $rodata_start"
    # Where the hand-over is asked for: the place a report of a missing program names.
    read -r start size < <("$nm" -S "$elf" | awk '$4 == "_ZN7leaving18returnToSectionOneEv" { print $1, $2 }')
    echo "caller_start $((16#$start))"
    echo "caller_end $((16#$start + 16#$size))"
} >"$(dirname "$out")/layout.txt"
