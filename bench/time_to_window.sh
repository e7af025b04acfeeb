#!/usr/bin/env bash
# Time to window: how long the real program takes from its start until its
# main window is mapped on an X server (Xvfb), with Japan Post's national list
# against an empty list. Runs alternate between the two; each is a fresh
# process. Prints both medians and their difference.
#
#   bench/time_to_window.sh [RUNS]     RUNS per list, 9 by default
#
# Builds nupika in Release in WINDOW_BUILD_DIR (default build-window). Reads
# the list from ../shared/data/ken_all.zip, as the benchmarks do.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-9}
build=${WINDOW_BUILD_DIR:-$root/build-window}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DNUPIKA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target nupika time_to_window
list="$build/real_list/KEN_ALL.CSV"
if [[ ! -f $list ]]; then
    echo "ken_all.zip is absent from ../shared/data: nothing to measure" >&2
    exit 0
fi

work=$(mktemp -d)
xvfb=""
cleanup() {
    if [[ -n $xvfb ]]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Two run folders laid out as scripts/run.sh lays one out.
for kind in real empty; do
    mkdir -p "$work/$kind/data"
    cp "$build/app/nupika" "$work/$kind/nupika"
    cp "$root/data/about.dat" "$work/$kind/data/about.dat"
    cp "$root/data/最新版のダウンロード.html" "$work/$kind/"
done
cp "$list" "$work/real/data/KEN_ALL.CSV"
: >"$work/empty/data/KEN_ALL.CSV"

# Xvfb picks a free display and writes its number to the descriptor it is given.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.1
done
if [[ ! -s $work/display ]]; then
    echo "Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
unset QT_QPA_PLATFORM

measure() {
    "$build/bench/time_to_window" "$work/$1/nupika" "$work/$1" >>"$work/$1.ms" 2>>"$work/run.log" || {
        echo "the $1 run failed:" >&2
        cat "$work/run.log" >&2
        exit 1
    }
}
for ((i = 0; i < runs; ++i)); do
    # Take turns, starting with the other list every second run.
    if ((i % 2 == 0)); then
        measure real
        measure empty
    else
        measure empty
        measure real
    fi
done

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
real=$(median "$work/real.ms")
empty=$(median "$work/empty.ms")
echo "time to window, median of $runs runs each:"
echo "  real list:  $real ms  ($(sort -n "$work/real.ms" | tr '\n' ' '))"
echo "  empty list: $empty ms  ($(sort -n "$work/empty.ms" | tr '\n' ' '))"
awk -v r="$real" -v e="$empty" 'BEGIN { printf "  difference: %+.1f ms\n", r - e }'
