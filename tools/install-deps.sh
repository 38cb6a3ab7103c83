#!/usr/bin/env bash
# Installs the Debian packages the tests need, only when something is missing.
set -euo pipefail

missing=()
have_header() { [ -e "/usr/include/$1" ]; }

command -v cmake >/dev/null || missing+=(cmake)
command -v g++ >/dev/null || missing+=(g++)
command -v clang++ >/dev/null || missing+=(clang)
have_header gtest/gtest.h || missing+=(libgtest-dev)
have_header gmock/gmock.h || missing+=(libgmock-dev)
have_header benchmark/benchmark.h || missing+=(libbenchmark-dev)
have_header vterm.h || missing+=(libvterm-dev)
command -v aspell >/dev/null || missing+=(aspell)
[ -d /usr/lib/aspell ] && ls /usr/lib/aspell/en.multi >/dev/null 2>&1 || missing+=(aspell-en)
command -v mandoc >/dev/null || missing+=(mandoc)
command -v groff >/dev/null || missing+=(groff-base)
# The DOS program (and the freestanding check of the core) is compiled for a 16-bit
# target with the standard headers it includes, which pull in the 32-bit C library's
# headers, and linked by ld for i386.
dos_toolchain_builds() {
    local dir
    dir=$(mktemp -d "${TMPDIR:-/tmp}/sectiii-deps-XXXXXX")
    printf '#include <array>\n#include <bit>\n#include <cstdint>\n#include <string_view>\nextern "C" void _start() {}\n' |
        g++ -m16 -march=i386 -std=c++20 -ffreestanding -x c++ -c - -o "$dir/probe.o" >/dev/null 2>&1 &&
        ld -m elf_i386 -o "$dir/probe" "$dir/probe.o" >/dev/null 2>&1
    local status=$?
    rm -rf "$dir"
    return $status
}
dos_toolchain_builds || missing+=(g++-multilib)
# The DOS program's tests run it in DOSBox, headless: DOSBox must start, run a DOS
# command on a mounted directory, and end.
dosbox_runs() {
    local dir status=1
    dir=$(mktemp -d "${TMPDIR:-/tmp}/sectiii-deps-XXXXXX")
    mkdir "$dir/c"
    printf '[sdl]\noutput=surface\n[autoexec]\nmount c "%s"\nc:\necho ok>OK.TXT\nexit\n' "$dir/c" >"$dir/dosbox.conf"
    HOME=$dir SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 \
        dosbox -conf "$dir/dosbox.conf" </dev/null >/dev/null 2>&1 && [ -e "$dir/c/OK.TXT" ] && status=0
    rm -rf "$dir"
    return $status
}
command -v dosbox >/dev/null && dosbox_runs || missing+=(dosbox)
# libFuzzer's runtime comes with clang's runtime libraries.
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
    missing+=(libclang-rt-dev)

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing test dependencies: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    apt=(apt-get)
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    apt=(sudo apt-get)
else
    echo "error: these Debian packages are needed and cannot be installed without root:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 1
fi
if ! command -v apt-get >/dev/null; then
    echo "error: apt-get not found; please install: ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${apt[@]}" -o DPkg::Lock::Timeout=600 update -qq </dev/null
"${apt[@]}" -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" </dev/null >/dev/null
