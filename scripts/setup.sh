#!/usr/bin/env bash
# Installs the Debian 12 packages that ヌピカ needs; only what is missing, and
# asks for sudo when not run as root.
#
#   scripts/setup.sh           what building and running need (run.sh, install.sh)
#   scripts/setup.sh --tests   that and the test tools (test.sh, screenshot.sh)
set -euo pipefail

# Building, and running: Qt's Japanese font, python3 for unpacking Japan
# Post's zips, xdg-utils for the link that the Help menu opens.
packages=(
    build-essential cmake python3
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 libgl-dev
    fonts-ipafont-gothic xdg-utils
)
# The suites, the checks and the fuzzers (Qt's private headers let the
# headless window suites switch accessibility on); the desktop scenarios' X
# server, window manager, input, clipboard and accessibility bus, and the
# screen reader with its speech server and voice.
test_packages=(
    git libgtest-dev libgmock-dev libbenchmark-dev time
    clang clang-format clang-tidy libclang-rt-14-dev shellcheck qt6-base-private-dev
    xvfb xauth
    desktop-file-utils appstream libglib2.0-bin xdotool x11-utils imagemagick openbox xclip
    dbus at-spi2-core python3-pyatspi
    orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
)

case "${1:-}" in
    "") ;;
    --tests) packages+=("${test_packages[@]}") ;;
    *)
        echo "usage: $0 [--tests]" >&2
        exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq \
    "${missing[@]}"
