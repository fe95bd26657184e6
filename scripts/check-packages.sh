#!/usr/bin/env bash
# Checks that scripts/setup.sh installs every Debian package that a build and its tests use, so that a machine
# where more was installed by hand cannot hide a missing install step.
#
#   scripts/check-packages.sh <build-dir> [--without <package>]...
#
# Used: each header and library the build read (from its dependency information and its link lines), the
# compiler, the sanitizer runtimes, and the outside programs the tests run (tests/support/OutsidePrograms.cpp
# and the `need` lines of the test scripts). Each must come from a package that setup.sh's list, the packages
# of a minimal Debian system, or their dependencies provide. --without leaves a package out of setup.sh's
# list, to show what would then be missing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:?usage: $0 <build-dir> [--without <package>]...}"
shift
without=()
while [ $# -gt 0 ]; do
    case "$1" in
        --without) without+=("$2"); shift 2 ;;
        *) echo "usage: $0 <build-dir> [--without <package>]..." >&2; exit 2 ;;
    esac
done
[ -f "$build/CMakeCache.txt" ] || { echo "check-packages: no configured build in $build" >&2; exit 2; }
command -v dpkg-query >/dev/null || { echo "check-packages: needs dpkg (a Debian system)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt" | head -n 1; }
deps_dir=$(cache KORVALIN_DEPS_DIR)   # may be a link to a folder shared by several checkouts

# --- What a fresh machine has: setup.sh's list (less --without), a minimal system, and all they depend on.
bash "$here/scripts/setup.sh" --list > "$work/listed"
for p in ${without[@]+"${without[@]}"}; do grep -vxF "$p" "$work/listed" > "$work/less" || true; mv "$work/less" "$work/listed"; done
dpkg-query -W -f='${db:Status-Abbrev}\t${Package}\t${Essential}\t${Priority}\t${Provides}\t${Pre-Depends}, ${Depends}\n' \
    | awk -F'\t' '$1 ~ /^ii/' > "$work/installed"
{
    cat "$work/listed"
    printf '%s\n' apt git ca-certificates   # a minimal Debian root with git, as a new machine starts
    awk -F'\t' '$3 == "yes" || $4 == "required" { print $2 }' "$work/installed"
} > "$work/seeds"

# Follows Pre-Depends and Depends among the installed packages; of alternatives the first installed one
# counts, a virtual package counts through its installed provider.
awk -F'\t' '
    function bare(name) { sub(/^[ \t]+/, "", name); sub(/[ \t(:].*$/, "", name); return name }
    function provider(name) { return (name in installed) ? name : ((name in providedBy) ? providedBy[name] : "") }
    FNR == NR {
        installed[$2] = 1; needs[$2] = $6
        n = split($5, provided, ",")
        for (i = 1; i <= n; i++) { v = bare(provided[i]); if (v != "" && !(v in providedBy)) providedBy[v] = $2 }
        next
    }
    { p = provider(bare($0)); if (p != "" && !(p in have)) { have[p] = 1; queue[++last] = p } }
    END {
        for (at = 1; at <= last; at++) {
            n = split(needs[queue[at]], clauses, ",")
            for (i = 1; i <= n; i++) {
                m = split(clauses[i], choices, "|")
                for (j = 1; j <= m; j++) {
                    p = provider(bare(choices[j]))
                    if (p != "") { if (!(p in have)) { have[p] = 1; queue[++last] = p }; break }
                }
            }
        }
        for (p in have) print p
    }' "$work/installed" "$work/seeds" | sort -u > "$work/provided"

# --- What the build and the tests use: files, and programs with the package they are said to come from.
{
    ninja -C "$build" -t deps 2>/dev/null | awk '/^    / { print $1 }'
    # Libraries on the link lines: full paths as they stand, -l names as the compiler finds them.
    ninja -C "$build" -t commands 2>/dev/null | grep -E -- ' -o [^ ]+ ' | tr ' ' '\n' \
        | grep -E '^(-l[^ ]+|/[^ ]+\.(a|so)(\.[0-9.]+)?)$' | sort -u > "$work/linked" || true
    grep -v '^-l' "$work/linked" || true
    cxx=$(cache CMAKE_CXX_COMPILER)
    for l in $(sed -n 's/^-l//p' "$work/linked"); do
        for f in "lib$l.so" "lib$l.a"; do
            found=$("$cxx" -print-file-name="$f")
            if [ "$found" != "$f" ]; then echo "$found"; break; fi
        done
    done
    echo "$cxx"
    case "$(cache KORVALIN_SANITIZER)" in
        address) runtimes="asan ubsan_standalone fuzzer" ;;
        thread) runtimes="tsan" ;;
        *) runtimes="" ;;
    esac
    for r in $runtimes; do ls "$("$cxx" -print-resource-dir)"/lib/linux/libclang_rt."$r"-*.a; done
    command -v "$(cache CMAKE_MAKE_PROGRAM)"
} | grep '^/' | sort -u | xargs -r realpath -ms \
  | awk -v a="$here/" -v b="$deps_dir/" -v d="$(realpath -m "$deps_dir")/" -v c="$(realpath -ms "$build")/" \
        'index($0, a) != 1 && index($0, b) != 1 && index($0, d) != 1 && index($0, c) != 1 && index($0, "/tmp/") != 1' \
  | sort -u > "$work/files"

{
    sed -n 's/^ *{ "\([^"]*\)", "\([^"]*\)" },.*$/\1 \2/p' "$here/tests/support/OutsidePrograms.cpp"
    grep -rhE '^ *(.*\) )?need [A-Za-z0-9._+-]+ [a-z0-9][a-z0-9.+-]+ *(;;)?$' --include='*.sh' "$here/tests" "$here/scripts" \
        | sed -E 's/^.*need ([^ ]+) ([^ ;]+).*$/\1 \2/'
} | sort -u > "$work/programs"
[ -s "$work/programs" ] || { echo "check-packages: found no outside programs to check" >&2; exit 2; }

# --- Owners: dpkg names each file as it was packaged, which may differ from the path used here by a link
#     (/lib and /usr/lib on a merged /usr, an alternative in /etc/alternatives), so each of those is tried.
{
    awk '{ print $0 "\t" $0 }' "$work/files"
    while read -r program package; do
        path=$(command -v "$program" 2>/dev/null) && printf '%s\t%s\n' "$program" "$path"
    done < "$work/programs"
} > "$work/used"
cut -f2 "$work/used" | xargs -r realpath -m > "$work/resolved"
# Read from dpkg's own lists of what each installed package holds; for each key the first candidate path
# that a package holds names its owner.
awk -F'\t' '
    function try(k, path) { tries[k] = tries[k] "\t" path; wanted[path] = 1 }
    FILENAME == ARGV[1] { key[FNR] = $1; path[FNR] = $2; n = FNR; next }
    FILENAME == ARGV[2] {
        k = key[FNR]; p = path[FNR]; r = $0
        try(k, p); try(k, r); try(k, substr(p, 1, 5) == "/usr/" ? substr(p, 5) : "/usr" p)
        try(k, substr(r, 1, 5) == "/usr/" ? substr(r, 5) : "/usr" r)
        next
    }
    ($0 in wanted) && !($0 in owner) { name = FILENAME; sub(/^.*\//, "", name); sub(/\.list$/, "", name); sub(/:.*$/, "", name); owner[$0] = name }
    END {
        for (i = 1; i <= n; i++) {
            m = split(substr(tries[key[i]], 2), paths, "\t"); found = ""
            for (j = 1; j <= m && found == ""; j++) if (paths[j] in owner) found = owner[paths[j]]
            print key[i] "\t" found
        }
    }' "$work/used" "$work/resolved" /var/lib/dpkg/info/*.list > "$work/owners"

problems=0
report() { echo "$1"; problems=$((problems + 1)); }
isProvided() { grep -qxF "$1" "$work/provided"; }

# Files: one line per missing package, naming one of the files it holds.
awk -F'\t' 'NR == FNR { provided[$0] = 1; next }
    substr($1, 1, 1) != "/" { next }
    $2 == "" { print "not from any Debian package: " $1; next }
    !($2 in provided) && !($2 in seen) { seen[$2] = 1; print $2 " is not installed by scripts/setup.sh, but the build uses its " $1 }
' "$work/provided" "$work/owners" > "$work/file-problems"
while read -r line; do report "$line"; done < "$work/file-problems"

while read -r program package; do
    path=$(command -v "$program" 2>/dev/null || true)
    if [ -z "$path" ]; then report "$program, which the tests run, is not installed (apt-get install $package)"; continue; fi
    p=$(awk -F'\t' -v k="$program" '$1 == k { print $2; exit }' "$work/owners")
    if [ -z "$p" ]; then report "$program ($path), which the tests run, is not from any Debian package"; continue; fi
    isProvided "$p" || report "$p is not installed by scripts/setup.sh, but the tests run its $program"
    [ "$p" = "$package" ] || report "$program is said to come from $package, but $path belongs to $p"
done < "$work/programs"

if [ "$problems" -gt 0 ]; then
    echo "check-packages: $problems problem(s); add the packages to the list in scripts/setup.sh" >&2
    exit 1
fi
echo "check-packages: $(wc -l < "$work/files") files and $(wc -l < "$work/programs") programs, all from packages that scripts/setup.sh installs"
