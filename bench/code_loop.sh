#!/usr/bin/env bash
# One code a call, as a shell script asks: CALLS calls of `nupika-lookup CODE`
# in a loop against CALLS calls of what the script would run instead,
# `grep -aF ',"CODE",' data/KEN_ALL.CSV | iconv -f CP932 -t UTF-8`. The two
# loops take turns, ROUNDS times; prints the median seconds (wall and CPU) of
# each and their ratios.
#
#   bench/code_loop.sh [--offices] [CALLS] [ROUNDS]     1000 calls, 3 rounds
#
# Builds nupika-lookup in Release in LOOP_BUILD_DIR (default build-release)
# and runs it beside Japan Post's national list from ../shared/data, as the
# other benchmarks do. With --offices the offices' list JIGYOSYO.CSV lies
# beside it too, and grep reads both lists, for the same answers.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
offices=""
if [[ ${1:-} == --offices ]]; then
    offices=yes
    shift
fi
calls=${1:-1000}
rounds=${2:-3}
build=${LOOP_BUILD_DIR:-$root/build-release}
code=4520961

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DNUPIKA_BUILD_GUI=OFF >/dev/null
cmake --build "$build" -j2 --target nupika-lookup >/dev/null
list="$build/real_list/KEN_ALL.CSV"
if [[ ! -f $list ]]; then
    echo "ken_all.zip is absent from ../shared/data: nothing to measure" >&2
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data"
cp "$build/cli/nupika-lookup" "$work/"
cp "$list" "$work/data/KEN_ALL.CSV"
lists=data/KEN_ALL.CSV
if [[ -n $offices ]]; then
    if [[ ! -f $build/real_offices/JIGYOSYO.CSV ]]; then
        echo "jigyosyo.zip is absent from ../shared/data: nothing to measure" >&2
        exit 0
    fi
    cp "$build/real_offices/JIGYOSYO.CSV" "$work/data/JIGYOSYO.CSV"
    lists="data/KEN_ALL.CSV data/JIGYOSYO.CSV"
fi

# The loops as a script would write them, each in a shell of its own.
cat >"$work/ours.sh" <<EOF
i=0
while [ \$i -lt $calls ]; do ./nupika-lookup $code >/dev/null; i=\$((i + 1)); done
EOF
cat >"$work/grep.sh" <<EOF
i=0
while [ \$i -lt $calls ]; do grep -haF ',"$code",' $lists | iconv -f CP932 -t UTF-8 >/dev/null; i=\$((i + 1)); done
EOF

# Prints "wall cpu" in seconds for one loop.
timed() {
    (cd "$work" && /usr/bin/time -f "%e %U %S" -o "$work/time" sh "$1")
    awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$work/time"
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

: >"$work/ours" && : >"$work/grep"
for ((round = 1; round <= rounds; round++)); do
    timed ours.sh >>"$work/ours"
    timed grep.sh >>"$work/grep"
done
ours_wall=$(cut -d' ' -f1 "$work/ours" | median)
ours_cpu=$(cut -d' ' -f2 "$work/ours" | median)
grep_wall=$(cut -d' ' -f1 "$work/grep" | median)
grep_cpu=$(cut -d' ' -f2 "$work/grep" | median)
echo "$calls calls of nupika-lookup $code: wall $ours_wall s, cpu $ours_cpu s (medians of $rounds)"
echo "$calls calls of grep | iconv:        wall $grep_wall s, cpu $grep_cpu s"
awk -v a="$ours_wall" -v b="$grep_wall" -v c="$ours_cpu" -v d="$grep_cpu" \
    'BEGIN { printf "nupika-lookup / grep and iconv: wall %.2f (goal: at most 1), cpu %.2f\n", a / b, c / d }'
