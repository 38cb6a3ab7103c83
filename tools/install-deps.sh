#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those whose probe
# fails. Each probe checks the very thing the build or a test uses (the headers it
# includes, the library it links, the dictionary it reads), so that a package only
# half there, or one whose files another package happened to bring, is not taken
# for installed. `install-deps.sh --missing` lists what would be installed.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/sectiii-deps-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Builds C++ read from standard input with `compiler` and the given flags.
builds() {
    local compiler=$1
    shift
    "$compiler" -std=c++20 -x c++ - -o "$scratch/probe-$BASHPID" "$@" >/dev/null 2>&1
}

# A manual page with one section, for the two formatters' probes.
printf '.TH PROBE 1 2026-01-01 probe\n.SH NAME\nprobe \\- a probe\n' >"$scratch/probe.1"

probe_cmake() { command -v cmake && command -v ctest; }
probe_gxx() { printf '#include <span>\nint main() {}\n' | builds g++; }
probe_clang() { command -v clang++; }
# The fuzz target is built with clang's libFuzzer and its sanitizers.
probe_libfuzzer() {
    printf '#include <cstddef>\n#include <cstdint>\nextern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }\n' |
        builds clang++ -fsanitize=fuzzer,address,undefined
}
probe_gtest() {
    printf '#include <gtest/gtest.h>\nTEST(Probe, Links) {}\n' | builds g++ -lgtest_main -lgtest -pthread
}
probe_gmock() {
    printf '#include <gmock/gmock.h>\nint main() { return testing::Matcher<int>(testing::Eq(1)).Matches(1) ? 0 : 1; }\n' |
        builds g++ -lgmock -lgtest -pthread
}
probe_benchmark() {
    printf '#include <benchmark/benchmark.h>\nvoid probe(benchmark::State& s) { for (auto _ : s) {} }\nBENCHMARK(probe);\nBENCHMARK_MAIN();\n' |
        builds g++ -lbenchmark -pthread
}
probe_vterm() {
    printf '#include <vterm.h>\nint main() { vterm_free(vterm_new(25, 80)); }\n' | builds g++ -lvterm
}
probe_aspell() { command -v aspell; }
# The spell check asks for English: the dictionary itself must answer.
probe_aspell_en() {
    local unknown
    unknown=$(echo hello | aspell list --lang=en 2>&1) && [ -z "$unknown" ]
}
probe_mandoc() { mandoc -T lint -W warning "$scratch/probe.1"; }
probe_groff() { [ -z "$(groff -ww -man -Tutf8 -z "$scratch/probe.1" 2>&1)" ]; }
# The DOS program and the freestanding check compile the core for a 16-bit target,
# with the standard headers it includes; those pull in the 32-bit C library headers
# (gnu/stubs-32.h). The DOS program is then linked by ld for i386.
probe_multilib() {
    local object=$scratch/dos-$BASHPID compile link
    read -ra compile < <("$root/platform/dos/flags.sh" target freestanding code)
    read -ra link < <("$root/platform/dos/flags.sh" link)
    printf '#include <array>\n#include <bit>\n#include <cstddef>\n#include <cstdint>\n#include <span>\n#include <string_view>\n#include <type_traits>\nextern "C" void _start() {}\n' |
        g++ "${compile[@]}" -std=c++20 -x c++ -c - -o "$object.o" &&
        ld "${link[@]}" -o "$object" "$object.o"
}
# The DOS program's tests run it in DOSBox, headless: DOSBox must start, run a DOS
# command on a mounted directory, and end.
probe_dosbox() {
    local dir=$scratch/dosbox-$BASHPID
    mkdir -p "$dir/c"
    printf '[sdl]\noutput=surface\n[autoexec]\nmount c "%s"\nc:\necho ok>OK.TXT\nexit\n' "$dir/c" \
        >"$dir/dosbox.conf"
    HOME=$dir SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 \
        dosbox -conf "$dir/dosbox.conf" </dev/null && [ -e "$dir/c/OK.TXT" ]
}

# A test makes an ISO-8859-1 locale of its own from the locale sources.
probe_locales() {
    localedef -c -i POSIX -f ISO-8859-1 "$scratch/latin1-$BASHPID" || true
    [ -e "$scratch/latin1-$BASHPID/LC_CTYPE" ]
}

# The web page's module: clang builds it for wasm32, wasm-ld links it and binaryen's
# wasm-opt gives it Asyncify, as the web build does.
# Leaves $1.wasm (named before the pipe: a pipe's commands are subshells of their own).
wasm_module() {
    printf 'extern "C" int probe() { return 1; }\n' |
        clang++ --target=wasm32-unknown-emscripten -x c++ -c - -o "$1.o" &&
        wasm-ld --no-entry --export-all "$1.o" -o "$1.wasm"
}
probe_clang_wasm32() {
    printf 'int probe() { return 1; }\n' |
        clang++ --target=wasm32-unknown-emscripten -x c++ -c - -o "$scratch/clang-$BASHPID.o"
}
probe_wasm_ld() { wasm_module "$scratch/ld-$BASHPID"; }
probe_wasm_opt() {
    local module=$scratch/opt-$BASHPID
    wasm_module "$module" && wasm-opt "$module.wasm" --asyncify -Oz -o "$module-async.wasm"
}
# The page draws with this PSF font.
probe_font() {
    [ "$(gzip -dc /usr/share/consolefonts/default8x16.psf.gz | head -c 2 | od -An -tx1 | tr -d ' ')" = 3604 ]
}
# The end-to-end tests run the program inside real tmux and GNU screen, each with a
# server or session of its own in a directory of the test's.
probe_tmux() {
    local dir=$scratch/tmux-$BASHPID
    mkdir -p "$dir"
    TMUX_TMPDIR=$dir tmux -L probe -f /dev/null new-session -d -x 80 -y 25 -- sleep 60 &&
        TMUX_TMPDIR=$dir tmux -L probe kill-server
}
probe_screen() {
    local dir=$scratch/screen-$BASHPID
    mkdir -p -m 700 "$dir"
    SCREENDIR=$dir timeout 60 screen -D -m -S probe true </dev/null
}
# The browser tests: headless Chromium, driven from Debian's python3 (the one the
# tests run with) through its websocket module.
probe_chromium() { chromium --version; }
probe_websocket() { /usr/bin/python3 -c 'import websocket; websocket.create_connection'; }
# The second browser: Firefox ESR must start headless and answer over its WebDriver
# BiDi, as the tests drive it (their own driver asks).
probe_firefox() {
    timeout 120 /usr/bin/python3 "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/../tests/web/bidi.py" --probe
}

# package:probe, in the order they are installed.
checks=(
    cmake:probe_cmake
    g++:probe_gxx
    clang:probe_clang
    libclang-rt-dev:probe_libfuzzer
    libgtest-dev:probe_gtest
    libgmock-dev:probe_gmock
    libbenchmark-dev:probe_benchmark
    libvterm-dev:probe_vterm
    aspell:probe_aspell
    aspell-en:probe_aspell_en
    mandoc:probe_mandoc
    groff-base:probe_groff
    g++-multilib:probe_multilib
    dosbox:probe_dosbox
    locales:probe_locales
    clang:probe_clang_wasm32
    lld:probe_wasm_ld
    binaryen:probe_wasm_opt
    console-data:probe_font
    tmux:probe_tmux
    screen:probe_screen
    chromium:probe_chromium
    python3-websocket:probe_websocket
    firefox-esr:probe_firefox
)

# The packages whose probe fails; the probes run side by side.
failing() {
    local check
    for check in "${checks[@]}"; do
        (${check#*:} >/dev/null 2>&1 || echo "${check%%:*}" >"$scratch/failed-${check%%:*}") &
    done
    wait
    for check in "${checks[@]}"; do
        if [ -e "$scratch/failed-${check%%:*}" ]; then
            echo "${check%%:*}"
            rm -f "$scratch/failed-${check%%:*}"
        fi
    done
}

mapfile -t missing < <(failing)
# --missing: only say which packages would be installed.
if [ "${1:-}" = --missing ]; then
    [ ${#missing[@]} -eq 0 ] || printf '%s\n' "${missing[@]}"
    exit 0
fi
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing the packages the tests need: ${missing[*]}"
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
# Several builds may install at once: each waits for the other's lock.
apt+=(-o DPkg::Lock::Timeout=600 -q)
install() { "${apt[@]}" install -y --no-install-recommends "${missing[@]}" </dev/null >"$scratch/apt.log" 2>&1; }
# The package lists are fetched only when what is there does not do.
if ! install; then
    "${apt[@]}" update </dev/null >"$scratch/apt.log" 2>&1 || { cat "$scratch/apt.log" >&2; exit 1; }
    install || { cat "$scratch/apt.log" >&2; exit 1; }
fi

mapfile -t still < <(failing)
if [ ${#still[@]} -ne 0 ]; then
    echo "error: installed, yet still not usable: ${still[*]}" >&2
    exit 1
fi
