# shellcheck shell=bash disable=SC2034 # its variables are for the scripts that source it
# Building ヌピカ and laying out a folder it runs from, shared by run.sh,
# install.sh and screenshot.sh. Source it; it only defines functions.
#
# The program reads data/KEN_ALL.CSV beside itself (and the offices' list
# data/JIGYOSYO.CSV when it is there), and data/about.dat and the link file
# from the folder it is started in, so the folder it runs from holds all of
# them, and the command-line companion that shares the lists:
#   nupika  nupika-lookup  data/KEN_ALL.CSV  data/JIGYOSYO.CSV  data/about.dat
#   最新版のダウンロード.html

nupika_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The Release build that the run folder and the installed program come from.
nupika_release_build=$nupika_root/build-run

# Prints the absolute path of the list given on the command line (empty for
# none); ends the script with status 2 when it names no file.
nupika_list_argument() {
    local list=$1
    [ -n "$list" ] || return 0
    if [ ! -f "$list" ]; then
        echo "No such file: $list (give Japan Post's ken_all.zip or KEN_ALL.CSV)" >&2
        exit 2
    fi
    echo "$(cd "$(dirname "$list")" && pwd)/$(basename "$list")"
}

# Sets nupika_lists to the absolute paths of the lists given on the command
# line ($@); ends the script with status 2 when one names no file.
nupika_list_arguments() {
    local list
    nupika_lists=()
    for list in "$@"; do
        list=$(nupika_list_argument "$list")
        nupika_lists+=("$list")
    done
}

# Sorts the lists of nupika_lists (at most one of each kind, in either order)
# into Japan Post's national list and its offices' list: sets nupika_national
# and nupika_offices to their paths (empty for none). An offices' list is told
# by what it holds: a zip with the entry JIGYOSYO.CSV, or a file of 13 fields
# on its first line; anything else is taken for a national list, and checked
# as one. Ends the script with status 2 when two lists of one kind are given.
nupika_sort_lists() {
    local list
    nupika_national=
    nupika_offices=
    for list in "${nupika_lists[@]}"; do
        if nupika_is_offices_list "$list"; then
            [ -z "$nupika_offices" ] ||
                nupika_refuse "Two offices' lists given ($nupika_offices and $list): give one jigyosyo.zip"
            nupika_offices=$list
        else
            [ -z "$nupika_national" ] ||
                nupika_refuse "Two national lists given ($nupika_national and $list): give one ken_all.zip"
            nupika_national=$list
        fi
    done
}

# Whether list $1 is an offices' list; a zip that cannot be read ends the
# script with status 2 and one line why.
nupika_is_offices_list() {
    local status=0
    case "$1" in
        *.zip | *.ZIP)
            python3 "$nupika_root/scripts/unzip_entry.py" --holds "$1" JIGYOSYO.CSV || status=$?
            [ "$status" != 2 ] || exit 2
            return "$status" ;;
        *)
            [ "$(nupika_field_count "$1")" = 13 ] ;;
    esac
}

# Builds the executables and the icons they install with, in Release, in
# build folder $1. Quiet: the build's own output goes to $1/build.log, whose
# end is shown when the build fails (status 2).
nupika_build() {
    local build=$1 log=$1/build.log
    mkdir -p "$build"
    echo "Building ヌピカ in $build ..."
    if ! { cmake -S "$nupika_root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DNUPIKA_BUILD_TESTS=OFF -DNUPIKA_BUILD_BENCH=OFF &&
        cmake --build "$build" -j"$(nproc)" --target nupika nupika-lookup nupika_icons; } >"$log" 2>&1; then
        tail -n 30 "$log" >&2
        nupika_refuse "The build failed (the whole log: $log)."
    fi
}

# Whether a copy of ヌピカ runs from program folder $1: one that owns its
# cache holds a lock on data/ (taken here without waiting, and let go at
# once), and any copy runs one of the folder's executables.
nupika_running() {
    local folder=$1 proc exe
    if [ -d "$folder/data" ] && ! flock --nonblock --exclusive "$folder/data" true 2>/dev/null; then
        return 0
    fi
    for proc in /proc/[0-9]*; do
        exe=$(readlink "$proc/exe" 2>/dev/null) || continue
        exe=${exe% (deleted)}
        case "$exe" in
            "$folder/nupika" | "$folder/nupika-lookup") return 0 ;;
        esac
    done
    return 1
}

# Removes the cache folder data/prefectures of program folder $1 when no
# copy owns it (one that was killed left it behind), under the owners' lock
# so that no copy starting meanwhile makes it anew; a cache in use stays.
nupika_remove_stale_cache() {
    local data=$1/data
    [ -e "$data/prefectures" ] || [ -L "$data/prefectures" ] || return 0
    flock --nonblock --exclusive "$data" rm -rf -- "$data/prefectures" 2>/dev/null || true
}

# Installs the program and its desktop files of build folder $1 into the empty
# folder $2 by the build's own install rules, without the sample lists (the
# lists go in checked, by nupika_lay_out), and prints the data folder there
# that holds the program folder nupika/ and the desktop's applications/,
# icons/ and metainfo/. Ends the script with status 2 when the build lacks one.
nupika_stage() {
    local build=$1 stage=$2 component file
    for component in program desktop; do
        cmake --install "$build" --prefix "$stage" --component "$component" >/dev/null ||
            nupika_refuse "$build cannot be installed: build the targets nupika, nupika-lookup and nupika_icons there first"
    done
    for file in nupika/nupika nupika/nupika-lookup nupika/data/about.dat applications/nupika.desktop; do
        [ -f "$stage/share/$file" ] ||
            nupika_refuse "$build installs no share/$file: build the targets nupika, nupika-lookup and nupika_icons there first"
    done
    echo "$stage/share"
}

# Copies $1 to $2 through a file beside $2 and a rename, so that a program
# running from $2 keeps its old file and a rerun replaces the file whole. The
# copy keeps the time of $1: a list's is its date.
nupika_put() {
    local from=$1 to=$2
    cp --preserve=timestamps "$from" "$to.new"
    mv -f "$to.new" "$to"
}

# The date of list $1 as the About box writes it: the file's, in local time;
# a list unpacked from a zip carries the date of its entry there.
nupika_list_date() {
    date -r "$1" '+%Y年%-m月%-d日版'
}

# The About box's two lines for the list whose KEN_ALL.CSV is $1, in code
# page 932: the version line of our data/about.dat, then the list and its
# date, naming the offices' list $2 too where it has the same date. Our own
# sample keeps the shipped line that says it is the sample.
nupika_about_lines() {
    local csv=$1 offices=${2:-} shipped=$nupika_root/data/about.dat
    if cmp -s "$csv" "$nupika_root/data/KEN_ALL.CSV"; then
        cat "$shipped"
        return
    fi
    head -n 1 "$shipped"
    nupika_database_line "$nupika_database_words$(nupika_list_date "$csv")" "$offices"
}

# The database line's beginnings without and with the offices' list. The
# line never claims a date that a list does not have: the offices' list is
# named only where it carries the national list's date (as Japan Post's two
# lists of one month do). Both dates on one line, "郵便番号：2026年5月26日版・
# 事業所：2025年12月24日版", run far past the About box's label (224 px at its
# font), and so does "郵便番号データ：2026年5月26日版（事業所を含む）" (278
# px with the widest date): these fit.
nupika_database_words=郵便番号データ：
nupika_offices_words=郵便番号・事業所：

# The database line $1 (UTF-8) in code page 932, naming the offices' list
# $2 (its JIGYOSYO.CSV, or empty for none) where it has the line's date, and
# not otherwise. Only a list's dated line names it: the sample's own line
# stays as shipped.
nupika_database_line() {
    local line=$1 offices=${2:-} date
    date=${line#"$nupika_offices_words"}
    date=${date#"$nupika_database_words"}
    if [ "$date" != "$line" ] && [[ $date == *版 ]]; then
        line=$nupika_database_words$date
        if [ -n "$offices" ] && [ "$(nupika_list_date "$offices")" = "$date" ]; then
            line=$nupika_offices_words$date
        fi
    fi
    printf '%s\r\n' "$line" | iconv -f UTF-8 -t CP932
}

# Copies the lines of about.dat after the version line from standard input,
# its database line naming the offices' list $1 (as nupika_database_line
# does). A line that is no code page 932 text is copied as it stands.
nupika_name_offices() {
    local line decoded
    IFS= read -r line || [ -n "$line" ] || return 0
    if decoded=$(printf '%s' "${line%$'\r'}" | iconv -f CP932 -t UTF-8 2>/dev/null); then
        nupika_database_line "$decoded" "$1"
    else
        printf '%s\n' "$line"
    fi
    cat
}

# Prints the JIGYOSYO.CSV of offices' list $1, checked, in code page 932: the
# file itself, or the one unpacked from Japan Post's zip into the empty folder
# $2. Ends the script with status 2, and one line why, when the list is none.
nupika_offices_csv() {
    local list=$1 scratch=$2
    case "$list" in
        *.zip | *.ZIP)
            nupika_unzip_list "$list" "$scratch" 13 JIGYOSYO.CSV ;;
        *)
            nupika_checked_list "$list" "$list" "$scratch" 13 ;;
    esac
}

# Prints the KEN_ALL.CSV of list $1, checked, in code page 932: our sample in
# data/ for none, the file itself for a CSV, or the one unpacked from Japan
# Post's zip into the empty folder $2. Ends the script with status 2, and one
# line why, when the list is none.
nupika_list_csv() {
    local list=$1 scratch=$2
    case "$list" in
        "")
            echo "$nupika_root/data/KEN_ALL.CSV" ;;
        *.zip | *.ZIP)
            nupika_unzip_list "$list" "$scratch" 15 KEN_ALL.CSV utf_ken_all.csv ;;
        *)
            nupika_checked_list "$list" "$list" "$scratch" 15 ;;
    esac
}

# Prints the list unpacked from zip $1 into the empty folder $2, checked as
# nupika_checked_list does with $3 fields: the first of the entries named $4...
# that the zip holds, matched exactly; nothing else of the zip is unpacked.
# Ends the script with status 2, and one line why, when the zip is cut short
# or damaged, holds none of them, or holds no list.
nupika_unzip_list() {
    local zip=$1 scratch=$2 fields=$3 entry
    shift 3
    mkdir -p "$scratch/unzipped"
    entry=$(python3 "$nupika_root/scripts/unzip_entry.py" "$zip" "$scratch/unzipped" "$@") || exit 2
    nupika_checked_list "$scratch/unzipped/$entry" "$entry in $zip" "$scratch" "$fields"
}

# Ends the script with status 2 and the one-line reason $1.
nupika_refuse() {
    echo "$1" >&2
    exit 2
}

# Prints list $1 (named $2 in messages) in code page 932 once it is found to
# be a list: not empty, in code page 932 or else in UTF-8 (turned into code
# page 932 in folder $3), decoding whole, with $4 fields on its first line.
# Ends the script with status 2, and one line why, when it is not.
nupika_checked_list() {
    local csv=$1 name=$2 scratch=$3 fields=$4 found
    [ -s "$csv" ] || nupika_refuse "$name is empty: give the list as Japan Post publishes it"
    csv=$(nupika_in_cp932 "$csv" "$name" "$scratch") || exit 2
    if nupika_is_euc_jp "$csv"; then
        nupika_refuse "$name is in EUC-JP: give the list as Japan Post publishes it (code page 932, or its UTF-8 edition)"
    fi
    iconv -f CP932 -t UTF-8 "$csv" >/dev/null 2>&1 ||
        nupika_refuse "$name is neither in code page 932 nor in UTF-8: give the list as Japan Post publishes it"
    found=$(nupika_field_count "$csv")
    [ "$found" = "$fields" ] ||
        nupika_refuse "$name is no postal list: its first line has $found fields, not $fields"
    echo "$csv"
}

# The number of fields on the first line of list $1, split at the commas
# outside quotes (no character of code page 932 holds a quote or comma byte).
# A line of a list is short: only its first bytes are read.
nupika_field_count() {
    local commas
    commas=$(head -c 4096 "$1" | head -n 1 | LC_ALL=C sed 's/"[^"]*"//g' | LC_ALL=C tr -cd , | wc -c)
    echo $((commas + 1))
}

# Whether list $1 holds bytes beyond ASCII and all of them read as EUC-JP,
# which code page 932 Japanese text practically never does: its kana and most
# of its kanji start with bytes that EUC-JP does not use.
nupika_is_euc_jp() {
    LC_ALL=C grep -q -m 1 $'[\x80-\xff]' "$1" && iconv -f EUC-JP -t UTF-8 "$1" >/dev/null 2>&1
}

# Whether list $1 is in UTF-8: it starts with UTF-8's byte-order mark, or it
# holds bytes beyond ASCII and all of them read as UTF-8, which code page 932
# Japanese text of any length practically never does.
nupika_is_utf8() {
    local csv=$1
    [ "$(head -c 3 "$csv" | od -An -tx1 | tr -d ' ')" = efbbbf ] && return 0
    LC_ALL=C grep -q -m 1 $'[\x80-\xff]' "$csv" && iconv -f UTF-8 -t UTF-8 "$csv" >/dev/null 2>&1
}

# Prints list $1 (named $2 in messages) itself when it is not in UTF-8, or
# else a copy of it in code page 932 made in folder $3 with the same time
# stamp. Ends the script with status 2 when code page 932 cannot hold it.
nupika_in_cp932() {
    local csv=$1 name=$2 scratch=$3 converted=$3/cp932/KEN_ALL.CSV
    if ! nupika_is_utf8 "$csv"; then
        echo "$csv"
        return
    fi
    mkdir -p "$scratch/cp932"
    if ! LC_ALL=C sed '1s/^\xEF\xBB\xBF//' "$csv" | iconv -f UTF-8 -t CP932 >"$converted" 2>/dev/null; then
        nupika_refuse "$name is in UTF-8 and holds characters that code page 932 cannot hold (give Japan Post's ken_all.zip or KEN_ALL.CSV)"
    fi
    touch -r "$csv" "$converted"
    echo "$converted"
}

# The files that nupika_lay_out writes, relative to the folder.
nupika_laid_out_files=(nupika nupika-lookup data/KEN_ALL.CSV data/JIGYOSYO.CSV data/about.dat
    最新版のダウンロード.html)

# What becomes of the offices' list of folder $1, given the national list's
# KEN_ALL.CSV $2 (empty: the folder keeps its own) and the offices' list's
# JIGYOSYO.CSV $3 (empty for none given): prints the JIGYOSYO.CSV to put
# there, "none" when the folder's is to go, or nothing when it stays. Our
# made-up offices go with our sample list and never stand beside a real one;
# Japan Post's offices' list stays on an update as the national list does.
nupika_offices_to_lay_out() {
    local folder=$1 csv=$2 offices=$3 sample=$nupika_root/data/JIGYOSYO.CSV
    if [ -n "$offices" ]; then
        echo "$offices"
    elif [ "$csv" = "$nupika_root/data/KEN_ALL.CSV" ]; then
        echo "$sample"
    elif [ -n "$csv" ] && cmp -s "$folder/data/JIGYOSYO.CSV" "$sample"; then
        echo none
    fi
}

# Lays out folder $1 with the executables of the program folder $2 that
# nupika_stage installed (its nupika/), the list's
# KEN_ALL.CSV $3 and the offices' list's JIGYOSYO.CSV $4 (or "none", which
# removes the folder's). Files there are replaced, others are left alone. With
# no $3 the folder keeps its list and the date of it in about.dat, whose
# version line is renewed; with no $4 it keeps its offices' list.
nupika_lay_out() {
    local folder=$1 staged=$2 csv=$3 offices=${4:-} about=$1/data/about.dat with_offices=
    mkdir -p "$folder/data"
    nupika_put "$staged/nupika" "$folder/nupika"
    nupika_put "$staged/nupika-lookup" "$folder/nupika-lookup"
    case "$offices" in
        "") ;;
        none) rm -f "$folder/data/JIGYOSYO.CSV" ;;
        *) nupika_put "$offices" "$folder/data/JIGYOSYO.CSV" ;;
    esac
    [ ! -f "$folder/data/JIGYOSYO.CSV" ] || with_offices=$folder/data/JIGYOSYO.CSV
    if [ -n "$csv" ]; then
        nupika_put "$csv" "$folder/data/KEN_ALL.CSV"
        nupika_about_lines "$csv" "$with_offices" >"$about.new"
    else
        {
            head -n 1 "$nupika_root/data/about.dat"
            if [ -f "$about" ]; then tail -n +2 "$about" | nupika_name_offices "$with_offices"; fi
        } >"$about.new"
    fi
    mv -f "$about.new" "$about"
    nupika_put "$staged/最新版のダウンロード.html" "$folder/最新版のダウンロード.html"
}
