#!/usr/bin/env bash
# Sets up what is missing, builds ヌピカ and starts it in the run folder run/.
#
#   scripts/run.sh                      the small sample list in data/
#   scripts/run.sh path/to/ken_all.zip  Japan Post's national list (zip or KEN_ALL.CSV)
set -euo pipefail

. "$(dirname "$0")/program_folder.sh"

list=$(nupika_list_argument "${1:-}")
"$nupika_root/scripts/setup.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
csv=$(nupika_list_csv "$list" "$scratch")
build=$nupika_release_build
nupika_build "$build"
run=$nupika_root/run
nupika_lay_out "$run" "$build/app/nupika" "$csv"

# exec leaves no shell to run the trap.
rm -rf "$scratch"
trap - EXIT
cd "$run"
exec ./nupika
