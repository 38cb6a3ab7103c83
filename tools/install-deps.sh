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
# A test makes an ISO-8859-1 locale with localedef from the locale sources.
[ -e /usr/share/i18n/charmaps/ISO-8859-1.gz ] && [ -e /usr/share/i18n/locales/POSIX ] ||
    missing+=(locales)
# The freestanding 16-bit syntax check of the core needs the 32-bit headers.
echo 'int main(){}' | g++ -m16 -x c++ -fsyntax-only - >/dev/null 2>&1 || missing+=(g++-multilib)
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
"${apt[@]}" update -qq </dev/null
"${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" </dev/null >/dev/null
