#!/usr/bin/env bash
# scripts/run.sh with no display to show on: one line on what to do and status
# 2, before anything is set up or built.
#
#   run_display_test.sh <source folder>
set -euo pipefail

run=$1/scripts/run.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Stand-ins that note any attempt at setting up or building.
mkdir "$scratch/bin"
for tool in cmake dpkg-query apt-get sudo; do
    printf '#!/bin/sh\necho %s >>"%s/called"\nexit 1\n' "$tool" "$scratch" >"$scratch/bin/$tool"
    chmod +x "$scratch/bin/$tool"
done

dead=4242
while [ -e "/tmp/.X11-unix/X$dead" ]; do dead=$((dead + 1)); done

for display in "" ":$dead" "unix:$dead.0"; do
    status=0
    env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$display" PATH="$scratch/bin:$PATH" \
        "$run" >"$scratch/out" 2>"$scratch/err" || status=$?
    [ "$status" = 2 ] || fail "DISPLAY='$display': status $status, not 2"
    [ ! -s "$scratch/out" ] || fail "DISPLAY='$display': wrote to standard output"
    [ "$(wc -l <"$scratch/err")" = 1 ] || fail "DISPLAY='$display': not one line: $(cat "$scratch/err")"
    grep -q 'xvfb-run' "$scratch/err" || fail "DISPLAY='$display': no word of xvfb-run"
    grep -q 'desktop session' "$scratch/err" || fail "DISPLAY='$display': no word of a desktop session"
    [ ! -e "$scratch/called" ] || fail "DISPLAY='$display': went on to $(cat "$scratch/called")"
done
echo "run.sh without a display: all checks passed"
