#!/usr/bin/env bash
# Sets up what is missing, then builds and runs every test suite: a debug build
# with warnings as errors, the same under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the fuzzers for a bounded time; last, the
# suites without windows once more in an optimized build, where the check of
# the command-line companion's index against the store for every code of the
# real list runs (minutes without the optimizer).
#
#   scripts/test.sh                  everything
#   FUZZ_SECONDS=0 scripts/test.sh   without the fuzzers
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh"
jobs=$(nproc)

echo "== format"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

run_suite() {
    local build=$1
    shift
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DNUPIKA_WERROR=ON "$@" >/dev/null
    cmake --build "$build" -j"$jobs"
    ctest --test-dir "$build" --output-on-failure -j"$jobs"
}

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_suite "$root/build-asan" -DNUPIKA_SANITIZE=ON -DNUPIKA_BUILD_BENCH=OFF

if [ -x "$root/scripts/fuzz.sh" ] && [ "${FUZZ_SECONDS:-30}" != 0 ]; then
    echo "== fuzzers"
    FUZZ_SECONDS=${FUZZ_SECONDS:-30} "$root/scripts/fuzz.sh"
fi

echo "== tests"
run_suite "$root/build-test"

echo "== tests without windows, optimized"
run_suite "$root/build-optimized" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNUPIKA_BUILD_GUI=OFF \
    -DNUPIKA_BUILD_BENCH=OFF
