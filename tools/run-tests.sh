#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the whole test suite three times:
#   1. the optimised build (all tests; the benchmarks are built but not timed here),
#   2. AddressSanitizer with UndefinedBehaviorSanitizer (all tests),
#   3. ThreadSanitizer (the tests labelled "threading").
# Usage: tools/run-tests.sh [release|asan|tsan ...]   (default: all three)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$root"
jobs="${JOBS:-$(nproc)}"

"$root/tools/setup.sh"

stages=("$@")
[ ${#stages[@]} -eq 0 ] && stages=(release asan tsan)

for stage in "${stages[@]}"; do
    case "$stage" in
        release)
            flags=(-DCMAKE_BUILD_TYPE=Release)
            ctest_args=()
            ;;
        asan)
            flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_SANITIZER=address -DORVANE_BUILD_BENCHMARKS=OFF)
            ctest_args=()
            ;;
        tsan)
            flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_SANITIZER=thread -DORVANE_BUILD_BENCHMARKS=OFF)
            ctest_args=(-L threading)
            ;;
        *)
            echo "unknown stage: $stage" >&2
            exit 2
            ;;
    esac

    echo "=== $stage: configure and build"
    build_stage "$stage" "${flags[@]}"

    echo "=== $stage: tests"
    # Tests that need no window must never reach an X server: without a DISPLAY the framework
    # connects to ":0", which may be the virtual server of a window test running beside them and
    # vanish mid-test. Window tests run under tools/with-xvfb.sh, which sets its own.
    DISPLAY=":4095" \
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
    LSAN_OPTIONS="suppressions=$root/tests/lsan-suppressions.txt" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
        ctest --test-dir "$root/build/$stage" --output-on-failure -j "$jobs" "${ctest_args[@]}"
done
