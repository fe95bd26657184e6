#!/bin/sh
# Fails when a file under source/ includes against the order of its folders, so that dependencies run one way:
# the plug-in entry (the files directly in source/), ui, processor, engine, records, platform. A file may include
# files of its own top folder and of the folders after it; inside a top folder, its folders must not include
# each other in a loop. Every include form counts: "path" (next to the file, or under source/) and <path>.
# The one include against the order: the processor creates its editor, because the plug-in framework asks the
# processor for its window.
#   scripts/check-includes.sh [source-dir]
set -eu
source_dir="$(cd "${1:-$(dirname "$0")/../source}" && pwd)"
order='. ui processor engine records platform'
allowed='processor/KorvalinSyncProcessor.cpp ui/editor/KorvalinSyncEditor.h'
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cd "$source_dir"
find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||' | sort > "$work/files"
xargs grep -H '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' < "$work/files" > "$work/lines" || true

# One line per include of a file of the tree: "<file> <included file>", each a path under source/.
awk '
    function folder(path) { return path ~ /\// ? substr(path, 1, match(path, /\/[^\/]*$/) - 1) : "." }
    function tidy(path,   n, i, part, out, m) {
        n = split(path, part, "/"); m = 0
        for (i = 1; i <= n; ++i) {
            if (part[i] == "" || part[i] == ".") continue
            if (part[i] == "..") { if (m > 0) --m; else return ""; continue }
            out[++m] = part[i]
        }
        path = ""
        for (i = 1; i <= m; ++i) path = path (i > 1 ? "/" : "") out[i]
        return path
    }
    NR == FNR { known[$0] = 1; next }
    {
        file = substr($0, 1, index($0, ":") - 1)
        line = substr($0, index($0, ":") + 1)
        quoted = line ~ /include[[:space:]]*"/
        sub(/^[^<"]*[<"]/, "", line); sub(/[>"].*$/, "", line)
        beside = tidy((folder(file) == "." ? "" : folder(file) "/") line)
        if (quoted && (beside in known)) print file, beside
        else if ((tidy(line) in known)) print file, tidy(line)
    }' "$work/files" "$work/lines" > "$work/includes"

status=0

# Across top folders: only along the order.
awk -v order="$order" -v allowed="$allowed" '
    function top(path) { return path ~ /\// ? substr(path, 1, index(path, "/") - 1) : "." }
    BEGIN { n = split(order, names, " "); for (i = 1; i <= n; ++i) rank[names[i]] = i }
    {
        from = top($1); to = top($2)
        if (!(from in rank)) { if (!(from in unplaced)) print "source/" from " has no place in the order of folders (" order ")"; unplaced[from] = 1; bad = 1; next }
        if (!(to in rank)) next
        if (rank[to] < rank[from] && $0 != allowed) { print "source/" $1 " (" from ") includes " $2 " (" to "), which comes before it"; bad = 1 }
    }
    END { exit bad }' "$work/includes" >&2 || status=1

# Inside a top folder: no loops between its folders. tsort names each loop's folders in order; the includes
# that close it are shown, a few per step.
awk '
    function folder(path) { return path ~ /\// ? substr(path, 1, match(path, /\/[^\/]*$/) - 1) : "." }
    function top(path) { return path ~ /\// ? substr(path, 1, index(path, "/") - 1) : "." }
    top($1) == top($2) && folder($1) != folder($2) { print folder($1), folder($2), $1, $2 }' "$work/includes" > "$work/edges"
if ! awk '{ print $1, $2 }' "$work/edges" | tsort > /dev/null 2> "$work/loops"; then
    status=1
    awk '
        NR == FNR { key = $1 " " $2; if (shown[key]++ < 3) files[key] = files[key] "    " $3 " -> " $4 "\n"; next }
        function report(   i, from, to, key) {
            if (n == 0) return
            key = ""
            for (i = 1; i <= n; ++i) key = key " " m[i]
            if (reported[key]++) { n = 0; return }
            print "includes between folders run in a loop:"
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
exit $status
