#!/usr/bin/env bash
# Every test CTest lists has a name that reads well and stays the same from build
# to build: at most 160 characters, no parameter printed as bytes, and no case of a
# parametrised suite known only by its number (give the suite a name generator;
# tests/README.md says how).
# Usage: check-test-names.sh BUILD_DIR
set -euo pipefail
build=${1:?build dir}
names=$(ctest --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: //p')
bad=$(printf '%s\n' "$names" | awk 'length($0) > 160 || /GetParam|object </ || /\/[0-9]+$/')
if [ -n "$bad" ]; then
    echo "test names that are too long, hold a parameter's bytes, or are only a number:" >&2
    printf '%s\n' "$bad" | sed 's/^/  /' >&2
    exit 1
fi
echo "test names: readable"
