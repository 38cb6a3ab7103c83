#!/usr/bin/env bash
# Runs a libFuzzer target for a bounded time from the kept corpus.
# Usage: run-fuzz.sh TARGET CORPUS SCRATCH SECONDS
set -euo pipefail
target=$1 corpus=$2 scratch=$3 seconds=$4
rm -rf "$scratch"
mkdir -p "$scratch"
exec "$target" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 "$scratch" "$corpus"
