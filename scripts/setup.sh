#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing ヌピカ need.
# Installs only what is missing; asks for sudo when not run as root.
set -euo pipefail

packages=(
    build-essential cmake git python3
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 libgl-dev
    fonts-ipafont-gothic
    libgtest-dev libgmock-dev libbenchmark-dev time
    clang clang-format libclang-rt-14-dev
    xvfb xauth
    desktop-file-utils appstream libglib2.0-bin xdotool x11-utils imagemagick openbox xclip
    dbus at-spi2-core python3-pyatspi
)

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
