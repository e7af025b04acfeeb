#!/usr/bin/env bash
# Makes docs/screenshot.png: the real program on our sample list, after a code
# search, in a window manager's frame on a virtual X display of its own.
#
#   scripts/screenshot.sh [OUTPUT.png]
#
# Builds in Release as run.sh does. Nothing of Japan Post's list is used, so
# the picture may be kept in the repository.
set -euo pipefail

. "$(dirname "$0")/program_folder.sh"

output=${1:-$nupika_root/docs/screenshot.png}
code=4529901 # three town areas in the sample list

"$nupika_root/scripts/setup.sh" --tests
nupika_build "$nupika_release_build"

scratch=$(mktemp -d)
pids=()
# Stopped by process id, newest first: the program (whose normal end removes
# its cache), the window manager, the X server.
cleanup() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill -TERM "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$scratch"
}
trap cleanup EXIT

staged=$(nupika_stage "$nupika_release_build" "$scratch/stage")
nupika_lay_out "$scratch/run" "$staged/nupika" "$nupika_root/data/KEN_ALL.CSV"

# The X server picks a free display and writes its number once it is ready.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
    grep -q '^[0-9][0-9]*$' "$scratch/display" 2>/dev/null && break
    sleep 0.1
done
if ! grep -q '^[0-9][0-9]*$' "$scratch/display"; then
    echo "Xvfb did not start:" >&2
    cat "$scratch/xvfb.log" >&2
    exit 1
fi
DISPLAY=:$(cat "$scratch/display")
export DISPLAY
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

# A window mapped before the window manager is ready is never framed.
# Openbox names itself on the root window once it manages the screen.
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
(cd "$scratch/run" && exec ./nupika) &
pids+=($!)

window=$(timeout 30 xdotool search --sync --onlyvisible --name '^ヌピカ$' | head -n 1) || true
if [ -z "$window" ]; then
    echo "The program showed no window on $DISPLAY" >&2
    exit 1
fi
xdotool windowactivate --sync "$window"
sleep 0.5

# The controls sit where the window's layout puts them, below a menu bar
# whose height is the window's client height less the fixed client area.
eval "$(xdotool getwindowgeometry --shell "$window")"
menu_bar=$((HEIGHT - 466))
click() {
    xdotool mousemove --window "$window" "$1" $(($2 + menu_bar)) click 1
    sleep 0.3
}
click 40 210 # RadioButton2, code mode: the focus moves to the code box
xdotool type --delay 50 "$code"
click 64 288 # Button1, 検索
xdotool mousemove 790 590 # out of the picture's way
sleep 0.5

# The frame is the window manager's parent of the program's window.
frame=$(xwininfo -children -id "$window" | awk '/Parent window id:/ {print $4}')
mkdir -p "$(dirname "$output")"
# No time stamps in the file, so that an unchanged picture is an unchanged file.
import -window "$frame" -define png:exclude-chunks=date,time +set date:create +set date:modify \
    "$output"
echo "Wrote $output"
