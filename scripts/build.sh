#!/usr/bin/env bash
# Configures and builds one configuration into build/<name>.
#   scripts/build.sh release   the plug-in, the standalone program, tests, benchmarks and tools
#   scripts/build.sh asan      tests and fuzzers with AddressSanitizer + UndefinedBehaviorSanitizer (clang)
#   scripts/build.sh tsan      tests with ThreadSanitizer (clang)
#   scripts/build.sh app       only the plug-in and the standalone program
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
name="${1:-release}"
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

clang=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
case "$name" in
    release) args=(-DKORVALIN_BUILD_PLUGIN=ON -DKORVALIN_BUILD_TESTS=ON) ;;
    app)     args=(-DKORVALIN_BUILD_PLUGIN=ON -DKORVALIN_BUILD_TESTS=OFF) ;;
    asan)    args=("${clang[@]}" -DKORVALIN_SANITIZER=address -DKORVALIN_BUILD_PLUGIN=OFF) ;;
    tsan)    args=("${clang[@]}" -DKORVALIN_SANITIZER=thread -DKORVALIN_BUILD_PLUGIN=OFF) ;;
    *) echo "usage: $0 release|app|asan|tsan" >&2; exit 2 ;;
esac

# Passes a long step's output through as it comes, and says that the step still runs whenever it has
# printed nothing for 30 s, so that a quiet stretch never looks like a hang.
show_progress() {
    local what="$1" started=$SECONDS line
    while :; do
        if IFS= read -r -t 30 line; then
            printf '%s\n' "$line"
        elif [ $? -gt 128 ]; then
            printf '%s' "$line"
            echo "  ... still $what ($((SECONDS - started)) s so far)"
        else
            printf '%s' "$line"
            break
        fi
    done
}

dir="$here/build/$name"
if [ -f "$dir/CMakeCache.txt" ]; then
    echo "configure: build/$name"
else
    echo "configure: build/$name; the first time this also builds the framework's resource tool (juceaide),"
    echo "  which takes 3 to 6 minutes and prints nothing of its own meanwhile"
fi
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${args[@]}" 2>&1 | show_progress configuring
echo "build: build/$name; each line is one finished step out of all [done/total, seconds so far]."
echo "  A first build takes 5 to 20 minutes; the framework's largest files take up to 3 minutes each."
NINJA_STATUS="[%f/%t, %es] " cmake --build "$dir" 2>&1 | show_progress compiling
