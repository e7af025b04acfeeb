#!/usr/bin/env bash
# Sets up what is missing, test tools included, then checks and tests, in this
# order, stopping at the first failure:
#   1. the formatting (clang-format) and the shell scripts (shellcheck);
#   2. a debug build under AddressSanitizer and UndefinedBehaviorSanitizer,
#      with warnings as errors, its suites, and clang-tidy on the project's
#      sources as that build compiles them;
#   3. the fuzzers for a bounded time;
#   4. a debug build with warnings as errors, and its suites;
#   5. the suites without windows once more in an optimized build (warnings
#      as errors too), where the check of the command-line companion's index
#      against the store for every code of the real list runs (minutes
#      without the optimizer).
#
#   scripts/test.sh                  everything
#   FUZZ_SECONDS=0 scripts/test.sh   without the fuzzers
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh" --tests
jobs=$(nproc)

echo "== format"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

echo "== shellcheck"
git ls-files '*.sh' .ci/run | xargs shellcheck -x -P SCRIPTDIR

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

echo "== clang-tidy"
# The project's own sources as the build compiles them (.clang-tidy holds the
# checks); the build tree's generated sources are left out, and so are the
# desktop scenarios, whose lambdas capture structured bindings (C++20), which
# clang 14 cannot compile yet.
run-clang-tidy -p "$root/build-asan" -j"$jobs" -quiet \
    "^$root/(?!tests/desktop/DesktopScenarioTest\.cpp)(app|cli|platform|postal|ui|tests|bench|fuzz)/" \
    >"$root/build-asan/clang-tidy.log" 2>&1 || {
    grep -E -A3 'warning:|error:' "$root/build-asan/clang-tidy.log" || tail -n 20 "$root/build-asan/clang-tidy.log"
    exit 1
}

if [ -x "$root/scripts/fuzz.sh" ] && [ "${FUZZ_SECONDS:-30}" != 0 ]; then
    echo "== fuzzers"
    FUZZ_SECONDS=${FUZZ_SECONDS:-30} "$root/scripts/fuzz.sh"
fi

echo "== tests"
run_suite "$root/build-test"

echo "== tests without windows, optimized"
run_suite "$root/build-optimized" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNUPIKA_BUILD_GUI=OFF \
    -DNUPIKA_BUILD_BENCH=OFF
