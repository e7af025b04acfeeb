#!/usr/bin/env bash
# Installs ヌピカ for the current user, with a launcher in the desktop's
# application menu; no root rights needed beyond setting up packages.
#
#   scripts/install.sh [path/to/ken_all.zip | KEN_ALL.CSV]   install, or update in place
#   scripts/install.sh --uninstall                           remove what install made
#
# A list is checked before anything is written: a zip cut short or damaged, or
# no postal list, ends the script with status 2 and the installed list kept.
# Without a list the program gets the small sample list in data/. Everything
# goes under ${XDG_DATA_HOME:-~/.local/share}:
#   nupika/                               the folder the program runs from, with
#                                         the command-line companion nupika-lookup
#   applications/nupika.desktop           the launcher
#   icons/hicolor/*/apps/nupika.{png,svg} its icons
#   metainfo/example.nupika.nupika.metainfo.xml
#
# --from-build DIR installs the executable and icons of an existing build
# folder instead of setting up and building in Release (the tests do this).
set -euo pipefail

# shellcheck source=program_folder.sh
. "$(dirname "$0")/program_folder.sh"

usage() {
    echo "usage: $0 [--from-build DIR] [ken_all.zip | KEN_ALL.CSV] | --uninstall" >&2
    exit 2
}

uninstall=false
from_build=
list=
while [ $# -gt 0 ]; do
    case "$1" in
        --uninstall) uninstall=true ;;
        --from-build)
            [ $# -ge 2 ] || usage
            from_build=$(cd "$2" && pwd)
            shift ;;
        -*) usage ;;
        *)
            [ -z "$list" ] || usage
            list=$1 ;;
    esac
    shift
done
if $uninstall && [ -n "$list$from_build" ]; then
    usage
fi

# The XDG rule: a relative XDG_DATA_HOME is ignored.
data_home=${XDG_DATA_HOME:-}
[[ $data_home == /* ]] || data_home=$HOME/.local/share
program=$data_home/nupika
launcher=$data_home/applications/nupika.desktop
metainfo=$data_home/metainfo/example.nupika.nupika.metainfo.xml
icon_sizes=(16 24 32 48 256)
# The installed icon of size folder $1 (16x16 ... or scalable) and type $2.
icon_file() {
    echo "$data_home/icons/hicolor/$1/apps/nupika.$2"
}
icons=()
for size in "${icon_sizes[@]}"; do
    icons+=("$(icon_file "${size}x${size}" png)")
done
icons+=("$(icon_file scalable svg)")
# The folders that install made outside the program folder, one a line, so
# that uninstall removes them again (when empty) and no folder it did not make.
made_folders=$program/.made-folders

# Makes the folder $1 with its missing parents and notes every one it made
# (the program folder itself goes whole, it needs no note).
make_folder() {
    local folder=$1 missing=()
    while [ ! -d "$folder" ]; do
        missing+=("$folder")
        folder=$(dirname "$folder")
    done
    mkdir -p "$1"
    for folder in "${missing[@]}"; do
        [ "$folder" = "$program" ] || echo "$folder" >>"$made_folders"
    done
}

# An Exec= value that starts the executable $1 whatever its path holds:
# quoted, with the quoting's own escapes, then the escapes of any string value
# of a desktop entry, and % doubled.
exec_value() {
    local path=$1
    path=${path//\\/\\\\}
    path=${path//\"/\\\"}
    path=${path//\`/\\\`}
    path=${path//\$/\\\$}
    path="\"$path\""
    path=${path//\\/\\\\}
    printf '%s' "${path//%/%%}"
}

do_uninstall() {
    rm -f "$launcher" "$metainfo" "${icons[@]}"
    if [ -f "$made_folders" ]; then
        local folders
        folders=$(sort -r -u "$made_folders")
        rm -rf "$program"
        # Deepest first; a folder that holds something of someone else's stays.
        while IFS= read -r folder; do
            [ -z "$folder" ] || rmdir "$folder" 2>/dev/null || true
        done <<<"$folders"
    elif [ -e "$program" ]; then
        echo "$program was not made by this script: left as it is." >&2
    fi
    echo "ヌピカ removed from $data_home."
}

do_install() {
    list=$(nupika_list_argument "$list")
    if [[ $data_home == *$'\n'* ]]; then
        echo "Cannot install into a folder whose name holds a line break: $data_home" >&2
        exit 2
    fi
    [ -n "$from_build" ] || "$nupika_root/scripts/setup.sh"
    # The list before the build: nothing is built or written for a wrong one.
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    local csv build=$from_build
    csv=$(nupika_list_csv "$list" "$scratch")
    if [ -z "$build" ]; then
        build=$nupika_release_build
        nupika_build "$build"
    fi
    for file in "$build/app/nupika" "$build/cli/nupika-lookup" "$build/app/icons/16x16/nupika.png"; do
        if [ ! -f "$file" ]; then
            echo "$build has no $file: build the targets nupika, nupika-lookup and nupika_icons there first" >&2
            exit 2
        fi
    done

    make_folder "$program"
    touch "$made_folders"
    nupika_lay_out "$program" "$build" "$csv"

    make_folder "$(dirname "$launcher")"
    {
        grep -v -e '^Exec=' -e '^Path=' "$nupika_root/app/nupika.desktop"
        echo "Exec=$(exec_value "$program/nupika")"
        echo "Path=${program//\\/\\\\}"
    } >"$scratch/nupika.desktop"
    nupika_put "$scratch/nupika.desktop" "$launcher"

    local icon
    for size in "${icon_sizes[@]}"; do
        icon=$(icon_file "${size}x${size}" png)
        make_folder "$(dirname "$icon")"
        nupika_put "$build/app/icons/${size}x${size}/nupika.png" "$icon"
    done
    icon=$(icon_file scalable svg)
    make_folder "$(dirname "$icon")"
    nupika_put "$nupika_root/ui/icons/nupika.svg" "$icon"

    make_folder "$(dirname "$metainfo")"
    nupika_put "$nupika_root/app/nupika.metainfo.xml" "$metainfo"

    echo "ヌピカ installed in $program; its launcher is $launcher."
}

if $uninstall; then
    do_uninstall
else
    do_install
fi
