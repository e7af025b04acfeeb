#!/usr/bin/env bash
# Sets up what is missing, builds ヌピカ and starts it in the run folder run/.
#
#   scripts/run.sh                      the small sample list in data/
#   scripts/run.sh path/to/ken_all.zip  Japan Post's national list (zip or KEN_ALL.CSV,
#                                       or the UTF-8 edition utf_ken_all.zip)
#   scripts/run.sh path/to/ken_all.zip path/to/jigyosyo.zip
#                                       and its offices' list (zip or JIGYOSYO.CSV),
#                                       in either order
set -euo pipefail

# shellcheck source=program_folder.sh
. "$(dirname "$0")/program_folder.sh"

# A window program with nowhere to show its window only aborts, and only after
# the whole build: say so first. A chosen Qt platform (offscreen, vnc, ...)
# needs no display of ours.
has_display() {
    [ -n "${QT_QPA_PLATFORM:-}" ] && return 0
    [ -n "${WAYLAND_DISPLAY:-}" ] && return 0
    [ -n "${DISPLAY:-}" ] || return 1
    # A local X display listens on its socket; a dead one (an old DISPLAY in a
    # terminal multiplexer) has none. Remote displays (host:N) are trusted.
    if [[ $DISPLAY =~ ^(unix)?:([0-9]+)(\.[0-9]+)?$ ]]; then
        [ -S "/tmp/.X11-unix/X${BASH_REMATCH[2]}" ] || return 1
    fi
}
if ! has_display; then
    echo "run.sh: no display to show the window on${DISPLAY:+ (no X server answers at DISPLAY=$DISPLAY)}: start it in a desktop session, or under xvfb-run for a headless check (xvfb-run scripts/run.sh)" >&2
    exit 2
fi

nupika_list_arguments "$@"
"$nupika_root/scripts/setup.sh"
nupika_sort_lists
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
csv=$(nupika_list_csv "$nupika_national" "$scratch/national")
offices=
[ -z "$nupika_offices" ] || offices=$(nupika_offices_csv "$nupika_offices" "$scratch/offices")
build=$nupika_release_build
nupika_build "$build"
staged=$(nupika_stage "$build" "$scratch/stage")
run=$nupika_root/run
nupika_lay_out "$run" "$staged/nupika" "$csv" "$(nupika_offices_to_lay_out "$run" "$csv" "$offices")"

# exec leaves no shell to run the trap.
rm -rf "$scratch"
trap - EXIT
cd "$run"
exec ./nupika
