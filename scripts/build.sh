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

dir="$here/build/$name"
# A first configure also builds the framework's resource tool, which takes a few minutes.
echo "configure: build/$name"
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${args[@]}"
echo "build: build/$name"
cmake --build "$dir"
