#!/usr/bin/env bash
# Compiles every core source as the DOS program's are compiled (the DOS build's
# flags, platform/dos/flags.txt), so that nothing hosted (exceptions, RTTI, the
# heap, iostreams) creeps into the core.
set -euo pipefail
# Usage: check-freestanding.sh SOURCE_DIR BUILD_DIR [-Werror] -- FILE...
# FILE: the core's sources (compiled) and headers (searched), as the build lists them.
src=${1:?source dir}
gen=${2:?build dir}/generated
shift 2
werror=
if [ "${1:-}" = -Werror ]; then
    werror=-Werror
    shift
fi
[ "${1:-}" = -- ] && shift
[ $# -gt 0 ] || { echo "no core files given" >&2; exit 2; }
cd "$src"
read -ra dos_flags < <(platform/dos/flags.sh target freestanding code)
status=0
for file in "$@"; do
    case $file in *.cpp) ;; *) continue ;; esac
    if ! g++ "${dos_flags[@]}" -std=c++20 -fsyntax-only -Wall -Wextra ${werror:+"$werror"} \
        -I. -I"$gen" "$file"; then
        echo "not freestanding: $file" >&2
        status=1
    fi
done
# The core must not reach for hosted facilities even where they would compile.
if grep -nE '#include <(string|iostream|vector|map|memory|stdexcept|cstdio|cstdlib|thread)>|\bnew\b|\bthrow\b|\bmalloc\b|dynamic_cast|typeid' \
    "$@" | grep -vE '^\S+:\s*//|//.*\b(new|throw)\b'; then
    echo "hosted facility used in the core (above)" >&2
    status=1
fi
exit $status
