#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) and runs each for a bounded time.
#
#   scripts/fuzz.sh [SECONDS]
#
# SECONDS per target comes from the argument, else FUZZ_SECONDS, else 60; under
# CI it is held to 60 at most. The build goes to FUZZ_BUILD_DIR (default
# build-fuzz). Each target starts from its seed corpus in fuzz/corpus/<target>;
# what it learns stays in the build folder, never in the seeds. Exits non-zero
# when any target reports a finding (crash, sanitizer report, broken property,
# leak, time-out); its input is kept under <build>/fuzz-findings/<target>/.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-${FUZZ_SECONDS:-60}}
if ! [[ $seconds =~ ^[0-9]+$ ]] || ((seconds < 1)); then
    echo "fuzz.sh: seconds must be a positive whole number, not '$seconds'" >&2
    exit 2
fi
if [[ -n ${CI:-} ]] && ((seconds > 60)); then
    seconds=60
fi
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${FUZZ_JOBS:-2}
targets=(field_split text_load cp932 small_text store_split straight_lookup office_list address_finder)

cmake -S "$root" -B "$build" \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DNUPIKA_FUZZ=ON -DNUPIKA_BUILD_GUI=OFF -DNUPIKA_BUILD_BENCH=OFF -DNUPIKA_BUILD_TESTS=OFF
cmake --build "$build" --target fuzzers -j "$jobs"

# The targets write scratch files by name; keep them off the disk where we can.
if [[ -d /dev/shm && -w /dev/shm ]]; then
    export TMPDIR=/dev/shm
fi

failed=()
summary=()
for target in "${targets[@]}"; do
    corpus=$build/fuzz-corpus/$target
    findings=$build/fuzz-findings/$target
    log=$build/fuzz-logs/$target.log
    mkdir -p "$corpus" "$findings" "$(dirname "$log")"
    options=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1
             -artifact_prefix="$findings/")
    # The small-file readers keep 4999 bytes; inputs must reach past that.
    if [[ $target == small_text ]]; then
        options+=(-max_len=12000)
    fi
    echo "== fuzz_$target: ${seconds}s"
    status=0
    nice -n 10 "$build/fuzz/fuzz_$target" "${options[@]}" "$corpus" "$root/fuzz/corpus/$target" \
        >"$log" 2>&1 || status=$?
    # The last status line reads "#<runs> DONE cov: <edges> ft: <features> corp: ...".
    last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
    runs=$(grep -E '^stat::number_of_executed_units:' "$log" | awk '{print $2}' || true)
    summary+=("fuzz_$target: status $status, executions ${runs:-?}, ${last:-no status line}")
    if ((status != 0)); then
        failed+=("$target")
        echo "fuzz_$target reported a finding (exit $status); log: $log" >&2
        tail -n 40 "$log" >&2
    fi
done

echo
echo "== summary (${seconds}s per target)"
printf '%s\n' "${summary[@]}"
if ((${#failed[@]} > 0)); then
    echo "findings in: ${failed[*]} (inputs in $build/fuzz-findings/)" >&2
    exit 1
fi
