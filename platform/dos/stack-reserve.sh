#!/usr/bin/env bash
# stack-reserve.sh OUT.ld OBJECT...: the stack SECTIII.COM needs, measured from the
# call graph the compiler wrote beside each object (-fcallgraph-info=su: every
# function's frame, return address and pushed arguments included, and its calls).
#
# The deepest chain of calls from main() counts. A call through a pointer (the
# console device, the process services) is taken to reach the deepest of the back
# end's implementations. Above that come the assembly routines' own words and room
# for what runs on our stack uninvited: BIOS and DOS calls, hardware interrupts,
# resident programs hooked into them. The result is written for the linker as
# __stack_reserve, rounded up to 256 bytes.
set -euo pipefail
out=${1:?output}
shift

# Room for BIOS and DOS calls, interrupts and resident programs, in bytes.
interrupts=2048
# What the assembly routines called from C++ push, their return address included.
assembly='writeReportChar=18 handOver=4 stopWithMessage=8'
# The implementations a call through a pointer can reach.
virtuals='^_ZN8platform3dos(8PcDevice|10DosProcess)|^_ZN8platform7Process'

graphs=()
for object in "$@"; do
    graph=${object%.*}.ci
    [ -e "$graph" ] && graphs+=("$graph")
done
[ ${#graphs[@]} -gt 0 ] || { echo "stack-reserve.sh: no call graphs (.ci) found" >&2; exit 1; }

deepest=$(awk -v assembly="$assembly" -v virtuals="$virtuals" '
    function quoted(line, key,    at, rest) {
        at = index(line, key ": \"")
        rest = substr(line, at + length(key) + 3)
        return substr(rest, 1, index(rest, "\"") - 1)
    }
    /^node:/ {
        name = quoted($0, "title")
        if (match($0, /[0-9]+ bytes \(/)) {
            size = substr($0, RSTART, RLENGTH) + 0
            if (!(name in frame) || size > frame[name]) frame[name] = size
        }
    }
    /^edge:/ { calls[quoted($0, "sourcename")] = calls[quoted($0, "sourcename")] " " quoted($0, "targetname") }
    function depth(name,    callees, n, i, deepest, d, base) {
        if (name in known) return known[name]
        if (name in visiting) { print "recursion through " name > "/dev/stderr"; failed = 1; return 0 }
        if (name == "__indirect_call") {
            deepest = 0
            for (f in frame) if (f ~ virtuals) { d = depth(f); if (d > deepest) deepest = d }
            return known[name] = deepest
        }
        if (!(name in frame)) {
            if (name in asm) return known[name] = asm[name]
            # A complete-object constructor or destructor is an alias of the base one.
            base = name
            if (sub(/C1E/, "C2E", base) || sub(/D[01]E/, "D2E", base)) {
                if (base in frame) return known[name] = depth(base)
            }
            print "no stack figure for " name > "/dev/stderr"; failed = 1; return 0
        }
        visiting[name] = 1
        deepest = 0
        n = split(calls[name], callees, " ")
        for (i = 1; i <= n; ++i) { d = depth(callees[i]); if (d > deepest) deepest = d }
        delete visiting[name]
        return known[name] = frame[name] + deepest
    }
    END {
        n = split(assembly, pairs, " ")
        for (i = 1; i <= n; ++i) { split(pairs[i], kv, "="); asm[kv[1]] = kv[2] + 0 }
        total = depth("main")
        if (failed) exit 1
        print total
    }' "${graphs[@]}")

reserve=$(( (deepest + interrupts + 255) / 256 * 256 ))
{
    echo "/* Measured by stack-reserve.sh: the deepest calls from main() take $deepest bytes; */"
    echo "/* $interrupts more are kept for BIOS and DOS calls and interrupts. */"
    echo "__stack_deepest_calls = $deepest;"
    echo "__stack_reserve = $reserve;"
} >"$out.new"
mv "$out.new" "$out"
