#!/bin/sh
# Fails when folders under source/ include each other in a loop, so that dependencies keep running one
# way: the plug-in entry, ui, processor, engine, records, platform (a folder above may include one below).
# Includes name a file by its path under source/; a file's folder is where it lives. Both the folders
# themselves (processor/analysis) and the top folders (processor) are checked.
# The one include against the order: the processor creates its editor, because the plug-in framework
# asks the processor for its window.
set -eu
source_dir="$(cd "$(dirname "$0")/../source" && pwd)"
allowed='processor/KorvalinSyncProcessor.cpp ui/editor/KorvalinSyncEditor.h'
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One line per include of a file in another folder: "<from folder> <to folder> <file> <included>".
cd "$source_dir"
find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||' | sort > "$work/files"
xargs grep -H '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/[^"]*"' < "$work/files" > "$work/lines" || true
awk -v allowed="$allowed" '
    function folder(path) { return path ~ /\// ? substr(path, 1, match(path, /\/[^\/]*$/) - 1) : "." }
    NR == FNR { known[$0] = 1; next }
    {
        file = substr($0, 1, index($0, ":") - 1)
        included = $0; sub(/^[^"]*"/, "", included); sub(/".*$/, "", included)
        if (!(included in known) || file " " included == allowed) next
        if (folder(file) != folder(included)) print folder(file), folder(included), file, included
    }' "$work/files" "$work/lines" > "$work/includes"

status=0
for level in folders top; do
    if [ "$level" = top ]; then
        awk '{ split($1, a, "/"); split($2, b, "/"); if (a[1] != b[1]) print a[1], b[1], $3, $4 }' "$work/includes"
    else
        cat "$work/includes"
    fi > "$work/edges"
    if ! awk '{ print $1, $2 }' "$work/edges" | tsort > /dev/null 2> "$work/loops"; then
        status=1
        # tsort names each loop's folders in order; show the includes that close it, a few per step.
        awk -v level="$level" '
            NR == FNR { key = $1 " " $2; if (shown[key]++ < 3) files[key] = files[key] "    " $3 " -> " $4 "\n"; next }
            function report(   i, from, to, key) {
                if (n == 0) return
                key = ""
                for (i = 1; i <= n; ++i) key = key " " m[i]
                if (reported[key]++) { n = 0; return }
                print "includes between " level " run in a loop:"
                for (i = 1; i <= n; ++i) {
                    from = m[i]; to = m[i % n + 1]
                    if (!((from " " to) in files)) { from = m[i % n + 1]; to = m[i] }
                    print "  " from " -> " to ":"
                    printf "%s", files[from " " to]
                }
                n = 0
            }
            /input contains a loop/ { report(); next }
            { sub(/^tsort: /, ""); m[++n] = $0 }
            END { report() }' "$work/edges" "$work/loops" >&2
    fi
done
exit $status
