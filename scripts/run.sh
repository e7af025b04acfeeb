#!/usr/bin/env bash
# Sets up what is missing, builds ヌピカ and starts it in the run folder run/.
#
#   scripts/run.sh                      the small sample list in data/
#   scripts/run.sh path/to/ken_all.zip  Japan Post's national list (zip or KEN_ALL.CSV)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
list=${1:-}
if [ -n "$list" ] && [ ! -f "$list" ]; then
    echo "No such file: $list (give Japan Post's ken_all.zip or KEN_ALL.CSV)" >&2
    exit 2
fi
[ -z "$list" ] || list=$(cd "$(dirname "$list")" && pwd)/$(basename "$list")

"$root/scripts/setup.sh"
build="$root/build-run"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DNUPIKA_BUILD_TESTS=OFF -DNUPIKA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target nupika

# The program reads data/KEN_ALL.CSV beside itself, and data/about.dat and the
# link file from the folder it is started in: the run folder is both.
run="$root/run"
mkdir -p "$run/data"
cp "$build/app/nupika" "$run/nupika"
cp "$root/data/about.dat" "$run/data/about.dat"
cp "$root/data/最新版のダウンロード.html" "$run/"

case "$list" in
    "")
        cp "$root/data/KEN_ALL.CSV" "$run/data/KEN_ALL.CSV" ;;
    *.zip | *.ZIP)
        unpacked=$(mktemp -d)
        trap 'rm -rf "$unpacked"' EXIT
        (cd "$unpacked" && cmake -E tar xf "$list")
        found=$(find "$unpacked" -maxdepth 2 -iname 'KEN_ALL.CSV' | head -n 1)
        if [ -z "$found" ]; then
            echo "$list holds no KEN_ALL.CSV" >&2
            exit 2
        fi
        cp "$found" "$run/data/KEN_ALL.CSV" ;;
    *)
        cp "$list" "$run/data/KEN_ALL.CSV" ;;
esac

cd "$run"
exec ./nupika
