#!/usr/bin/env bash
# Sets up a fresh machine, builds every configuration and runs all tests:
# the normal build (with the VST3 host and standalone checks), then AddressSanitizer + UBSan
# (with short fuzzing runs), then ThreadSanitizer.
#   scripts/test.sh [-j N] [release|asan|tsan]...   N test jobs at once (default: one per processor);
#                                                  only the configurations named (default: all three)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
if [ "${1:-}" = -j ]; then
    jobs="${2:?usage: $0 [-j N] [release|asan|tsan]...}"
    shift 2
fi
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
if [ $# -gt 0 ]; then configs=("$@"); else configs=(release asan tsan); fi
for config in "${configs[@]}"; do
    case "$config" in release|asan|tsan) ;; *) echo "usage: $0 [-j N] [release|asan|tsan]..." >&2; exit 2 ;; esac
done

stamp() { date +%s; }
timings=()
failures=()
failed=0

bash "$here/scripts/setup.sh"

for config in "${configs[@]}"; do
    start=$(stamp)
    echo "=== build: $config"
    bash "$here/scripts/build.sh" "$config"
    built=$(stamp)

    echo "=== test: $config"
    dir="$here/build/$config"
    case "$config" in
        asan) export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ;;
        tsan) export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ;;
    esac
    # TSan needs the classic address-space layout on newer kernels.
    runner=()
    [ "$config" = tsan ] && runner=(setarch "$(uname -m)" -R)
    log="$dir/ctest-output.log"
    if ! "${runner[@]}" ctest --test-dir "$dir" -j "$jobs" --output-on-failure --no-tests=error 2>&1 | tee "$log"; then
        failed=1
        failures+=("$config")
    fi
    unset ASAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS

    if [ "$config" = release ] && [ -x "$dir/tests/benchmarks/korvalin_benchmarks" ]; then
        echo "=== benchmarks (short run)"
        "$dir/tests/benchmarks/korvalin_benchmarks" --benchmark_min_time=0.05 || failed=1
    fi
    done_at=$(stamp)
    timings+=("$config: build $((built - start)) s, tests $((done_at - built)) s")
done

echo "=== time per configuration"
printf '  %s\n' "${timings[@]}"

# The end of the output is what a CI page shows first, so the failures are repeated here.
for config in "${failures[@]}"; do
    log="$here/build/$config/ctest-output.log"
    echo "=== failed in $config (whole output in $log)"
    grep -E -A4 ': Failure$|ERROR: (Address|Undefined|Thread)Sanitizer|runtime error:' "$log" | head -n 60 || true
    sed -n '/The following tests FAILED:/,$p' "$log"
done
exit $failed
