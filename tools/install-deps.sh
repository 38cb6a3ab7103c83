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
# The freestanding 16-bit syntax check of the core needs the 32-bit headers.
echo 'int main(){}' | g++ -m16 -x c++ -fsyntax-only - >/dev/null 2>&1 || missing+=(g++-multilib)
# libFuzzer's runtime comes with clang's runtime libraries.
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
    missing+=(libclang-rt-dev)

# The web page: clang must build for wasm32 (the target the page's module uses),
# with wasm-ld to link and binaryen's wasm-opt for Asyncify; the font it draws with.
echo 'int f() { return 1; }' | clang++ --target=wasm32-unknown-emscripten -x c++ -c - -o /dev/null \
    >/dev/null 2>&1 || missing+=(clang)
command -v wasm-ld >/dev/null || missing+=(lld)
command -v wasm-opt >/dev/null || missing+=(binaryen)
[ -e /usr/share/consolefonts/default8x16.psf.gz ] || missing+=(console-data)
[ -e /usr/share/common-licenses/GPL-2 ] || missing+=(base-files)
# The browser tests: headless Chromium, driven from Debian's python3 over websockets.
command -v chromium >/dev/null || missing+=(chromium)
/usr/bin/python3 -c 'import websocket' >/dev/null 2>&1 || missing+=(python3-websocket)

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
"${apt[@]}" -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends \
    $(printf '%s\n' "${missing[@]}" | sort -u) </dev/null >/dev/null
