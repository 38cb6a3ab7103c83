#!/usr/bin/env bash
# Spell-checks the chapters' text as built: aspell's English dictionary, less our
# own list of DOS words, must know every word, and no word may follow itself.
# Usage: spellcheck-chapters.sh <dump_chapter_text program> <word list>
set -euo pipefail
dump=${1:?dump_chapter_text program}
word_list=${2:?word list}

if ! command -v aspell >/dev/null; then
    echo "aspell is not installed (Debian: aspell aspell-en; make deps installs them)" >&2
    exit 1
fi

text=$("$dump")
located=$("$dump" --where)
# Our words, one a line; comments and blank lines dropped, so that an empty
# pattern can never match (and so excuse) every word.
known=$(grep -vE '^[[:space:]]*(#|$)' "$word_list")

status=0
unknown=$(printf '%s\n' "$text" | aspell list --lang=en | sort -u |
    grep -vxF -f <(printf '%s\n' "$known") || true)
if [ -n "$unknown" ]; then
    echo "Words neither aspell nor $(basename "$word_list") knows (chapter.page.row):" >&2
    while IFS= read -r word; do
        printf '  %s\n' "$word" >&2
        printf '%s\n' "$located" | grep -wF -- "$word" | sed 's/^/      /' >&2
    done <<<"$unknown"
    status=1
fi

# A word typed twice, also across the end of a row: rows are joined with one blank.
# Lower case only, so that a heading followed by the same word in its text (MORE
# then "MORE can be ...") is not taken for one.
doubled=$(printf '%s\n' "$text" | tr '\n' ' ' | tr -s ' ' | grep -oE '\b([a-z]+) \1\b' || true)
if [ -n "$doubled" ]; then
    echo "Doubled words:" >&2
    printf '  %s\n' "$doubled" >&2
    status=1
fi

[ $status -eq 0 ] && echo "chapter text: spelling checked"
exit $status
