#!/usr/bin/env bash
# Installs ヌピカ for the current user, with a launcher in the desktop's
# application menu; no root rights needed beyond setting up packages.
#
#   scripts/install.sh [path/to/ken_all.zip | KEN_ALL.CSV] [path/to/jigyosyo.zip | JIGYOSYO.CSV]
#                                  install, or update in place (the lists in either order)
#   scripts/install.sh --uninstall remove what install wrote
#   --link                         also make ~/.local/bin (for the link below)
#
# Where ~/.local/bin exists (Debian puts it on PATH), install puts a link to
# the companion nupika-lookup there; uninstall removes the link if it is ours.
# An update while ヌピカ runs works: the running copy keeps its old list until
# it is closed. Uninstall waits for no copy: while one runs it says so and
# removes nothing.
#
# A list is checked before anything is written: a zip cut short or damaged, or
# no postal list, ends the script with status 2 and the installed lists kept.
# Without a list a first install gets the small sample lists in data/, and an
# update keeps the installed lists. The offices' list of the sample goes when
# a national list is installed; Japan Post's stays until another replaces it. Uninstalling where nothing is installed
# says so and ends with status 0. Everything goes under
# ${XDG_DATA_HOME:-~/.local/share}:
#   nupika/                               the folder the program runs from, with
#                                         the command-line companion nupika-lookup
#   applications/nupika.desktop           the launcher
#   icons/hicolor/*/apps/nupika.{png,svg} its icons
#   metainfo/example.nupika.nupika.metainfo.xml
#   man/man1/nupika.1, nupika-lookup.1    the manual pages (man/ja/man1/ in Japanese)
#
# What it installs comes from the build's own install rules (cmake --install
# into a scratch folder), put in place file by file with the lists it checked.
# --from-build DIR installs from an existing build folder instead of setting
# up and building in Release (the tests do this).
set -euo pipefail

# shellcheck source=program_folder.sh
. "$(dirname "$0")/program_folder.sh"

usage() {
    echo "usage: $0 [--from-build DIR] [--link] [ken_all.zip | KEN_ALL.CSV] [jigyosyo.zip | JIGYOSYO.CSV] | --uninstall" >&2
    exit 2
}

uninstall=false
from_build=
make_bin=false
lists=()
while [ $# -gt 0 ]; do
    case "$1" in
        --uninstall) uninstall=true ;;
        --link) make_bin=true ;;
        --from-build)
            [ $# -ge 2 ] || usage
            from_build=$(cd "$2" && pwd)
            shift ;;
        -*) usage ;;
        *)
            [ ${#lists[@]} -lt 2 ] || usage
            lists+=("$1") ;;
    esac
    shift
done
if $uninstall && { [ -n "${lists[*]}$from_build" ] || $make_bin; }; then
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
# The manual pages, English and Japanese; man finds them under the data folder
# beside a folder of PATH such as ~/.local/bin.
man_pages=()
for page in man1/nupika.1 man1/nupika-lookup.1 ja/man1/nupika.1 ja/man1/nupika-lookup.1; do
    man_pages+=("$data_home/man/$page")
done
# The companion by its name from any folder: ~/.local/bin is on Debian's PATH.
bin_folder=$HOME/.local/bin
bin_link=$bin_folder/nupika-lookup
# What install wrote, so that uninstall removes just that and leaves alone
# whatever else the user keeps there: the files, one a line, and the folders
# that it made, one a line. Earlier installs noted only the folders outside
# the program folder, and removed that folder whole: such an install is taken
# as having written this one's files and made the program folder.
installed_files=$program/.installed-files
made_folders=$program/.made-folders

# Whether the install in place is an earlier one, which noted no files.
earlier_install() {
    [ -f "$made_folders" ] && [ ! -f "$installed_files" ]
}

# Every file that an install may write.
files_to_install() {
    local file
    for file in "${nupika_laid_out_files[@]}"; do
        echo "$program/$file"
    done
    printf '%s\n' "$launcher" "${icons[@]}" "$metainfo" "${man_pages[@]}"
}

# The files this install writes, given the national list's CSV $1 (empty:
# the installed one stays) and what becomes of the offices' list $2 (as
# nupika_offices_to_lay_out says): a list it keeps or removes is none of them.
files_written() {
    local csv=$1 offices=$2 file
    files_to_install | while IFS= read -r file; do
        case "$file" in
            "$program/data/KEN_ALL.CSV") [ -n "$csv" ] || continue ;;
            "$program/data/JIGYOSYO.CSV") if [ -z "$offices" ] || [ "$offices" = none ]; then continue; fi ;;
        esac
        echo "$file"
    done
}

# Makes the folder $1 with its missing parents and notes every one it made.
make_folder() {
    local folder=$1 missing=()
    while [ ! -d "$folder" ]; do
        missing+=("$folder")
        folder=$(dirname "$folder")
    done
    mkdir -p "$1"
    for folder in "${missing[@]}"; do
        echo "$folder" >>"$made_folders"
    done
}

# Notes the files this install writes ($1, one a line) before it writes them,
# beside those that an earlier install noted, so that an install cut short is
# removed whole too; a file it removes ($2, or none) is no longer noted. Only
# what an install wrote is noted: a list that the user put there stays theirs.
# Over an earlier install ($3 true), every file it may have written is.
note_files_to_install() {
    local written=$1 removed=${2:-/} earlier=$3
    if $earlier; then
        files_to_install >"$installed_files"
    fi
    { [ ! -f "$installed_files" ] || cat "$installed_files"; printf '%s\n' "$written"; } |
        grep -Fxv -- "$removed" | sort -u >"$installed_files.new"
    mv -f "$installed_files.new" "$installed_files"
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

# The files that install wrote, one a line.
installed_files_list() {
    if [ -f "$installed_files" ]; then
        cat "$installed_files"
    else
        files_to_install
    fi
}

# The folders that install made, one a line, the deepest first.
made_folders_list() {
    {
        [ ! -f "$made_folders" ] || cat "$made_folders"
        ! earlier_install || printf '%s\n' "$program/data" "$program"
    } | sort -r -u
}

# Removes the files that install wrote, then each folder that it made once
# that is empty. A folder that holds something else stays, and is named.
do_uninstall() {
    if [ ! -f "$installed_files" ] && [ ! -f "$made_folders" ]; then
        echo "ヌピカ is not installed in $data_home: nothing removed."
        return
    fi
    if nupika_running "$program"; then
        echo "ヌピカ is running from $program: close it (and any nupika-lookup running from there), then uninstall again. Nothing was removed." >&2
        exit 1
    fi
    # A cache that a copy killed left behind is the program's own.
    nupika_remove_stale_cache "$program"
    remove_bin_link
    local files folders file folder kept=() inside
    files=$(installed_files_list)
    folders=$(made_folders_list)
    while IFS= read -r file; do
        [ -z "$file" ] || rm -f -- "$file"
    done <<<"$files"
    rm -f "$installed_files" "$made_folders"
    while IFS= read -r folder; do
        [ -d "$folder" ] || continue
        rmdir "$folder" 2>/dev/null && continue
        # Named once, at the deepest folder that stays.
        inside=false
        for file in "${kept[@]}"; do
            [[ $file != "$folder"/* ]] || inside=true
        done
        $inside || echo "Kept $folder: it holds files that ヌピカ did not install."
        kept+=("$folder")
    done <<<"$folders"
    if [ -d "$program" ] && ! grep -Fxq "$program" <<<"$folders" && [ -n "$(ls -A "$program")" ]; then
        echo "Kept $program: it was there before ヌピカ was installed, and holds files of its own."
    fi
    echo "ヌピカ removed from $data_home."
}

# The link to the companion in ~/.local/bin, made where that folder is (or
# with --link); one of someone else's is left alone, and said.
make_bin_link() {
    if $make_bin; then
        mkdir -p "$bin_folder"
    fi
    [ -d "$bin_folder" ] || return 0
    # Nothing there, or a link that leads nowhere, is taken over.
    if [ ! -e "$bin_link" ] || ours_bin_link; then
        ln -sfn "$program/nupika-lookup" "$bin_link"
        echo "nupika-lookup can be called by its name: $bin_link links to it."
        return
    fi
    echo "Left $bin_link as it is: it is not ours. Call $program/nupika-lookup by its path."
}

# Whether the link in ~/.local/bin is ours: a link to our companion.
ours_bin_link() {
    [ -L "$bin_link" ] && [ "$(readlink "$bin_link")" = "$program/nupika-lookup" ]
}

# Removes the link to the companion if it is ours.
remove_bin_link() {
    if ours_bin_link; then
        rm -f "$bin_link"
    fi
}

# One line for a list installed from $1 (as given) whose code page 932 CSV is
# $2: where it came from, its edition and its date.
list_line() {
    local given=$1 csv=$2 edition="code page 932"
    if [[ $csv == "$scratch"/*/cp932/* ]]; then
        edition="UTF-8 edition, converted to code page 932"
    fi
    echo "$(basename "$given") ($edition), $(nupika_list_date "$csv" | sed 's/版$//')"
}

do_install() {
    nupika_list_arguments "${lists[@]}"
    if [[ $data_home == *$'\n'* ]]; then
        echo "Cannot install into a folder whose name holds a line break: $data_home" >&2
        exit 2
    fi
    [ -n "$from_build" ] || "$nupika_root/scripts/setup.sh"
    nupika_sort_lists
    # The lists before the build: nothing is built or written for a wrong one.
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    local csv='' offices='' build=$from_build
    # An update without a list keeps the installed one: the sample is for a
    # first install.
    if [ -n "$nupika_national" ] || [ ! -f "$program/data/KEN_ALL.CSV" ]; then
        csv=$(nupika_list_csv "$nupika_national" "$scratch/national")
    fi
    if [ -n "$nupika_offices" ]; then
        offices=$(nupika_offices_csv "$nupika_offices" "$scratch/offices")
    fi
    if [ -z "$build" ]; then
        build=$nupika_release_build
        nupika_build "$build"
    fi
    local staged
    staged=$(nupika_stage "$build" "$scratch/stage")
    local icon
    for size in "${icon_sizes[@]}"; do
        icon=$staged/icons/hicolor/${size}x${size}/apps/nupika.png
        [ -f "$icon" ] || nupika_refuse "$build installs no $icon: build the target nupika_icons there first"
    done

    local running=false earlier=false
    ! nupika_running "$program" || running=true
    if earlier_install; then
        earlier=true
        printf '%s\n' "$program/data" "$program" >>"$made_folders"
    fi
    make_folder "$program/data"
    local offices_laid_out removed=
    offices_laid_out=$(nupika_offices_to_lay_out "$program" "$csv" "$offices")
    [ "$offices_laid_out" != none ] || removed=$program/data/JIGYOSYO.CSV
    note_files_to_install "$(files_written "$csv" "$offices_laid_out")" "$removed" "$earlier"
    nupika_lay_out "$program" "$staged/nupika" "$csv" "$offices_laid_out"

    make_folder "$(dirname "$launcher")"
    {
        grep -v -e '^Exec=' -e '^Path=' "$staged/applications/nupika.desktop"
        echo "Exec=$(exec_value "$program/nupika")"
        echo "Path=${program//\\/\\\\}"
    } >"$scratch/nupika.desktop"
    nupika_put "$scratch/nupika.desktop" "$launcher"

    for size in "${icon_sizes[@]}"; do
        icon=$(icon_file "${size}x${size}" png)
        make_folder "$(dirname "$icon")"
        nupika_put "$staged/icons/hicolor/${size}x${size}/apps/nupika.png" "$icon"
    done
    icon=$(icon_file scalable svg)
    make_folder "$(dirname "$icon")"
    nupika_put "$staged/icons/hicolor/scalable/apps/nupika.svg" "$icon"

    make_folder "$(dirname "$metainfo")"
    nupika_put "$staged/metainfo/$(basename "$metainfo")" "$metainfo"

    local page
    for page in "${man_pages[@]}"; do
        make_folder "$(dirname "$page")"
        nupika_put "$staged/man/${page#"$data_home"/man/}" "$page"
    done

    make_bin_link
    echo "ヌピカ installed in $program; its launcher is $launcher."
    if [ "$csv" = "$nupika_root/data/KEN_ALL.CSV" ]; then
        echo "National list: the small sample list (give Japan Post's ken_all.zip to install the whole country)."
    elif [ -n "$csv" ]; then
        echo "National list: $(list_line "$nupika_national" "$csv")."
    else
        echo "Kept the installed list $program/data/KEN_ALL.CSV (give a list to replace it)."
    fi
    case "$offices_laid_out" in
        "$nupika_root/data/JIGYOSYO.CSV") echo "Offices' list: the sample's made-up offices." ;;
        none) echo "Offices' list: none (the sample's made-up offices went with the sample list)." ;;
        "") if [ -f "$program/data/JIGYOSYO.CSV" ]; then
            echo "Kept the installed offices' list $program/data/JIGYOSYO.CSV."
        else
            echo "Offices' list: none (give Japan Post's jigyosyo.zip for the offices' own codes)."
        fi ;;
        *) echo "Offices' list: $(list_line "$nupika_offices" "$offices")." ;;
    esac
    if $running; then
        echo "ヌピカ is running from $program: it keeps the list it started with until it is closed; start it again for the new one."
    fi
}

if $uninstall; then
    do_uninstall
else
    do_install
fi
