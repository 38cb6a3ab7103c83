#!/usr/bin/env bash
# no-coprocessor.sh OBJDUMP ELF: fails when the program's code holds an instruction
# of the maths coprocessor, which a 386 without a 387 cannot run (the float
# arithmetic must go through the helpers of -msoft-float).
set -euo pipefail
objdump=${1:?objdump} elf=${2:?elf}
found=$("$objdump" -d -m i8086 "$elf" | awk -F'\t' 'NF >= 3 && $3 ~ /^(f[a-z0-9]+|wait)( |$)/')
if [ -n "$found" ]; then
    echo "coprocessor instructions in $elf:" >&2
    echo "$found" >&2
    exit 1
fi
