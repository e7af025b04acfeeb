#!/usr/bin/env bash
# scripts/install.sh in a home of its own: install with the sample list, start
# the program through its launcher, install again with other lists (updated in
# place) and with none (the list kept), uninstall, and find the home as it was,
# with the user's own files in the folders install used.
#
#   install_test.sh <source folder> <build folder holding app/nupika, cli/nupika-lookup and app/icons>
set -euo pipefail

source_dir=$1
build=$2
install=$source_dir/scripts/install.sh
# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"

scratch=$(mktemp -d)
program_pid=
cleanup() {
    [ -z "$program_pid" ] || kill -KILL "$program_pid" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# The quoting rules of a launcher's Exec= meet this home's name. (A % is
# doubled there as the rules ask, but GLib's launchers look for the program
# before they undo that, so it would fail here for GLib's sake, not ours.)
export HOME="$scratch/home of \"\$user\" \\ 1"
unset XDG_DATA_HOME
share=$HOME/.local/share
program=$share/nupika
launcher=$share/applications/nupika.desktop

# What the user had before: an application menu and an icon theme folder of
# their own, which must come through untouched.
mkdir -p "$share/applications" "$share/icons/hicolor/48x48/apps" "$HOME/Documents"
printf '[Desktop Entry]\nType=Application\nName=Other\nExec=true\n' >"$share/applications/other.desktop"
echo png >"$share/icons/hicolor/48x48/apps/other.png"
before=$(snapshot)

about_line() { # the n-th line of the installed about.dat, in UTF-8
    sed -n "${1}p" "$program/data/about.dat" | tr -d '\r' | iconv -f CP932 -t UTF-8
}

echo "== first install, with the sample list"
"$install" --from-build "$build"
[ -x "$program/nupika" ] || fail "no executable"
[ "$("$program/nupika-lookup" 4529902)" = "$(printf '4529902\t愛知県清須市見本北')" ] ||
    fail "the companion does not answer from the installed list"
[ ! -e "$program/data/prefectures" ] || fail "the companion left its cache behind"
cmp -s "$program/data/KEN_ALL.CSV" "$source_dir/data/KEN_ALL.CSV" || fail "not the sample list"
cmp -s "$program/data/about.dat" "$source_dir/data/about.dat" || fail "not the sample's about.dat"
cmp -s "$program/data/JIGYOSYO.CSV" "$source_dir/data/JIGYOSYO.CSV" || fail "not the sample's offices"
[ "$("$program/nupika-lookup" 4528799)" = "$(printf '4528799\t愛知県清須市見本東清須見本郵便局　清須見本郵便局私書箱第１号')" ] ||
    fail "the companion does not answer the sample's office code"
[ -f "$program/最新版のダウンロード.html" ] || fail "no link file"
for size in 16 24 32 48 256; do
    [ -s "$share/icons/hicolor/${size}x${size}/apps/nupika.png" ] || fail "no ${size} px icon"
done
[ -s "$share/icons/hicolor/scalable/apps/nupika.svg" ] || fail "no scalable icon"
metainfo=$(find "$share/metainfo" -name '*.metainfo.xml')
[ -n "$metainfo" ] || fail "no metainfo"
desktop-file-validate "$launcher"
# Offline on purpose: the check must not depend on the network.
appstreamcli validate --no-net "$metainfo"
grep -q '<launchable type="desktop-id">nupika.desktop</launchable>' "$metainfo" ||
    fail "metainfo does not name the launcher"

echo "== the launcher starts the program in its folder"
# GLib's launcher reads Exec= and Path= as any desktop menu would. Its caches
# and the session's runtime folder are kept out of the home under test.
mkdir -m 700 "$scratch/runtime"
QT_QPA_PLATFORM=offscreen XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/runtime" \
    gio launch "$launcher" </dev/null >/dev/null
for _ in $(seq 300); do
    for proc in /proc/[0-9]*; do
        if [ "$(readlink "$proc/exe" 2>/dev/null)" = "$program/nupika" ]; then
            program_pid=${proc#/proc/}
        fi
    done
    [ -z "$program_pid" ] || [ -z "$(ls -A "$program/data/prefectures" 2>/dev/null)" ] || break
    sleep 0.1
done
[ -n "$program_pid" ] || fail "the launcher started no program"
[ "$(readlink "/proc/$program_pid/cwd")" = "$program" ] || fail "the program runs in another folder"
[ -n "$(ls -A "$program/data/prefectures" 2>/dev/null)" ] || fail "the program split no list"
kill -TERM "$program_pid"
# Not our child once the launcher is gone: watch its /proc entry (a zombie
# that nobody reaps has ended too).
for _ in $(seq 300); do
    state=$(awk '{print $3}' "/proc/$program_pid/stat" 2>/dev/null || true)
    if [ -z "$state" ] || [ "$state" = Z ]; then break; fi
    sleep 0.1
done
[ -z "$state" ] || [ "$state" = Z ] || fail "the program did not end on SIGTERM"
program_pid=
[ ! -e "$program/data/prefectures" ] || fail "the program left its cache behind"

echo "== install again with Japan Post's lists: updated in place"
mkdir "$scratch/zip"
head -n 3 "$source_dir/data/KEN_ALL.CSV" >"$scratch/zip/KEN_ALL.CSV"
(cd "$scratch/zip" && cmake -E tar cf ../ken_all.zip --format=zip --mtime="2024-12-28 10:00" KEN_ALL.CSV)
head -n 5 "$source_dir/data/KEN_ALL.CSV" >"$scratch/KEN_ALL.CSV"
touch -d "2025-01-05 23:30" "$scratch/KEN_ALL.CSV"
# The UTF-8 edition is installed in code page 932.
mkdir "$scratch/utf"
head -n 4 "$source_dir/data/KEN_ALL.CSV" >"$scratch/utf8-in-cp932.csv"
iconv -f CP932 -t UTF-8 "$scratch/utf8-in-cp932.csv" >"$scratch/utf/utf_ken_all.csv"
(cd "$scratch/utf" && cmake -E tar cf ../utf_ken_all.zip --format=zip --mtime="2025-02-01 12:00" utf_ken_all.csv)
for case in "ken_all.zip:zip/KEN_ALL.CSV:2024年12月28日版" "KEN_ALL.CSV:KEN_ALL.CSV:2025年1月5日版" \
    "utf_ken_all.zip:utf8-in-cp932.csv:2025年2月1日版"; do
    IFS=: read -r given list date <<<"$case"
    "$install" --from-build "$build" "$scratch/$given"
    cmp -s "$program/data/KEN_ALL.CSV" "$scratch/$list" || fail "$given did not replace the list"
    [ "$(about_line 1)" = "$(head -n 1 "$source_dir/data/about.dat" | tr -d '\r' | iconv -f CP932 -t UTF-8)" ] ||
        fail "$given: version line is $(about_line 1)"
    [ "$(about_line 2)" = "郵便番号データ：$date" ] || fail "$given: database line is $(about_line 2)"
    [ ! -e "$program/data/JIGYOSYO.CSV" ] || fail "$given: the sample's made-up offices stayed beside it"
    [ -z "$(find "$share" -name '*.new')" ] || fail "$given left files half written"
    desktop-file-validate "$launcher"
done

echo "== install again without a list, as after pulling a new version: the list stays"
# The version line is the new one's, the list's date line stays.
{
    printf 'ヌピカ 4.0.0\r\n' | iconv -f UTF-8 -t CP932
    tail -n +2 "$program/data/about.dat"
} >"$scratch/about.dat"
cp "$scratch/about.dat" "$program/data/about.dat"
"$install" --from-build "$build" >"$scratch/out"
cmp -s "$program/data/KEN_ALL.CSV" "$scratch/utf8-in-cp932.csv" || fail "the installed list was replaced"
[ "$(about_line 1)" = "$(head -n 1 "$source_dir/data/about.dat" | tr -d '\r' | iconv -f CP932 -t UTF-8)" ] ||
    fail "the version line stayed $(about_line 1)"
[ "$(about_line 2)" = "郵便番号データ：2025年2月1日版" ] || fail "database line is $(about_line 2)"
grep -qF "Kept the installed list" "$scratch/out" || fail "no word of the list kept: $(cat "$scratch/out")"

echo "== the offices' list with the national list, in either order: both installed, the About box says so"
mkdir "$scratch/offices"
head -n 2 "$source_dir/data/JIGYOSYO.CSV" >"$scratch/offices/JIGYOSYO.CSV"
# Of the national list's day: the About box names both lists with it.
(cd "$scratch/offices" && cmake -E tar cf ../jigyosyo.zip --format=zip --mtime="2025-01-05 12:00" JIGYOSYO.CSV)
touch -d "2025-01-05 09:00" "$scratch/offices/JIGYOSYO.CSV"
for given in "jigyosyo.zip KEN_ALL.CSV" "KEN_ALL.CSV offices/JIGYOSYO.CSV"; do
    read -r first second <<<"$given"
    "$install" --from-build "$build" "$scratch/$first" "$scratch/$second" >"$scratch/out"
    cmp -s "$program/data/KEN_ALL.CSV" "$scratch/KEN_ALL.CSV" || fail "$given: not the national list"
    cmp -s "$program/data/JIGYOSYO.CSV" "$scratch/offices/JIGYOSYO.CSV" || fail "$given: not the offices' list"
    [ "$(about_line 2)" = "郵便番号・事業所：2025年1月5日版" ] ||
        fail "$given: database line is $(about_line 2)"
    grep -qF "National list: KEN_ALL.CSV (code page 932), 2025年1月5日." "$scratch/out" ||
        fail "$given: the install did not name the national list: $(cat "$scratch/out")"
    grep -qE "^Offices' list: (jigyosyo.zip|JIGYOSYO.CSV) \(code page 932\), 2025年1月5日\.$" "$scratch/out" ||
        fail "$given: the install did not name the offices' list: $(cat "$scratch/out")"
done
[ "$("$program/nupika-lookup" 0608799)" = "$(printf '0608799\t北海道札幌市中央区見本町１丁目２－３見本ビル　見本商事　株式会社')" ] ||
    fail "the companion does not answer the installed office code"

echo "== an update without the offices' list keeps it, as it keeps the national list"
# The lists' dates differ now: the About box claims the national list's date
# for it alone.
"$install" --from-build "$build" "$scratch/ken_all.zip" >"$scratch/out"
cmp -s "$program/data/JIGYOSYO.CSV" "$scratch/offices/JIGYOSYO.CSV" || fail "the offices' list went with a new national list"
[ "$(about_line 2)" = "郵便番号データ：2024年12月28日版" ] || fail "database line is $(about_line 2)"
grep -qF "Kept the installed offices' list" "$scratch/out" || fail "no word of the offices' list kept: $(cat "$scratch/out")"
"$install" --from-build "$build"
cmp -s "$program/data/JIGYOSYO.CSV" "$scratch/offices/JIGYOSYO.CSV" || fail "the offices' list went on an update"
[ "$(about_line 2)" = "郵便番号データ：2024年12月28日版" ] || fail "database line is $(about_line 2)"

echo "== an update while ヌピカ runs: said, and a copy started then works from the new list"
mkfifo "$scratch/codes"
"$program/nupika-lookup" <"$scratch/codes" >/dev/null 2>&1 &
owner_pid=$!
exec 3>"$scratch/codes"
# A second code from input: the run splits its list, and owns the cache.
printf '9999998\n9999999\n' >&3
for _ in $(seq 300); do
    [ -z "$(ls -A "$program/data/prefectures" 2>/dev/null)" ] || break
    sleep 0.1
done
[ -n "$(ls -A "$program/data/prefectures" 2>/dev/null)" ] || fail "the running copy made no cache"
"$install" --from-build "$build" "$scratch/KEN_ALL.CSV" >"$scratch/out"
grep -qF "keeps the list it started with until it is closed" "$scratch/out" ||
    fail "no word of the running copy: $(cat "$scratch/out")"
mapfile -t codes < <(seq -f '0600%03g' 1 17)
status=0
"$program/nupika-lookup" "${codes[@]}" >/dev/null 2>"$scratch/err" || status=$?
[ "$status" = 1 ] || fail "a copy started beside the running one ended with $status: $(cat "$scratch/err")"
echo "== uninstall while ヌピカ runs: said, nothing removed, the record kept"
status=0
"$install" --uninstall >"$scratch/out" 2>&1 || status=$?
[ "$status" = 1 ] || fail "uninstall while running ended with $status"
grep -qF "ヌピカ is running" "$scratch/out" || fail "uninstall while running said $(cat "$scratch/out")"
[ -f "$program/.installed-files" ] || fail "uninstall while running dropped its record"
[ -x "$program/nupika" ] || fail "uninstall while running removed the program"
echo "== uninstall after a crash: the cache the killed copy left goes too"
kill -KILL "$owner_pid"
wait "$owner_pid" 2>/dev/null || true
exec 3>&-
rm "$scratch/codes"
[ -d "$program/data/prefectures" ] || fail "the killed copy left no cache to test with"

echo "== uninstall: the home as it was, the user's files in folders install made kept"
# A folder that install made, holding a file of the user's.
user_icon=$share/icons/hicolor/scalable/apps/mine.svg
echo svg >"$user_icon"
"$install" --uninstall >"$scratch/out"
[ -f "$user_icon" ] || fail "uninstall removed the user's $user_icon"
grep -qF "Kept $(dirname "$user_icon")" "$scratch/out" || fail "no word of the folder kept: $(cat "$scratch/out")"
[ "$(grep -c Kept "$scratch/out")" = 1 ] || fail "kept folders said more than once: $(cat "$scratch/out")"
rm -r "$share/icons/hicolor/scalable"
[ "$(snapshot)" = "$before" ] || fail "uninstall left the home changed:
$(diff <(echo "$before") <(snapshot))"
"$install" --uninstall >"$scratch/out"
[ "$(snapshot)" = "$before" ] || fail "a second uninstall changed the home"
grep -qF "not installed" "$scratch/out" || fail "a second uninstall did not say nothing was installed: $(cat "$scratch/out")"

echo "== an offices' list the user put in after an install of the national list alone: uninstall leaves it"
"$install" --from-build "$build" "$scratch/ken_all.zip" >/dev/null
grep -Fxq "$program/data/JIGYOSYO.CSV" "$program/.installed-files" && fail "install noted an offices' list it did not write"
cp "$scratch/offices/JIGYOSYO.CSV" "$program/data/JIGYOSYO.CSV"
"$install" --uninstall >"$scratch/out"
cmp -s "$program/data/JIGYOSYO.CSV" "$scratch/offices/JIGYOSYO.CSV" || fail "uninstall removed the user's offices' list"
grep -qF "Kept $program/data" "$scratch/out" || fail "no word of the data folder kept: $(cat "$scratch/out")"
rm -r "$program"
[ "$(snapshot)" = "$before" ] || fail "the home changed:
$(diff <(echo "$before") <(snapshot))"

echo "== the link in ~/.local/bin: made where the folder is, removed if it is ours"
mkdir -p "$HOME/.local/bin"
before_bin=$(snapshot)
"$install" --from-build "$build" >"$scratch/out"
[ "$("$HOME/.local/bin/nupika-lookup" 4529902)" = "$(printf '4529902\t愛知県清須市見本北')" ] ||
    fail "the link does not call the companion: $(cat "$scratch/out")"
"$install" --uninstall >/dev/null
[ "$(snapshot)" = "$before_bin" ] || fail "uninstall left the link:
$(diff <(echo "$before_bin") <(snapshot))"
ln -s /bin/true "$HOME/.local/bin/nupika-lookup"
"$install" --from-build "$build" >"$scratch/out"
[ "$(readlink "$HOME/.local/bin/nupika-lookup")" = /bin/true ] || fail "install replaced a link of someone else's"
grep -qF "not ours" "$scratch/out" || fail "no word of the link left alone: $(cat "$scratch/out")"
"$install" --uninstall >/dev/null
[ "$(readlink "$HOME/.local/bin/nupika-lookup")" = /bin/true ] || fail "uninstall removed a link of someone else's"
rm -r "$HOME/.local/bin"

echo "== a zip whose entry unpacks to far more than any list: refused before anything is unpacked"
mkdir "$scratch/bomb"
head -c $((200 << 20)) /dev/zero >"$scratch/bomb/KEN_ALL.CSV"
(cd "$scratch/bomb" && cmake -E tar cf ../bomb.zip --format=zip KEN_ALL.CSV)
rm "$scratch/bomb/KEN_ALL.CSV"
before_bomb=$(snapshot)
status=0
"$install" --from-build "$build" "$scratch/bomb.zip" 2>"$scratch/err" || status=$?
[ "$status" = 2 ] || fail "a zip bomb: status $status"
grep -qF "unpacks to more than 128 MiB" "$scratch/err" || fail "a zip bomb: $(cat "$scratch/err")"
[ "$(snapshot)" = "$before_bomb" ] || fail "a refused zip changed the home"

echo "== a program folder of the user's: uninstall removes only what install wrote there"
mkdir "$program"
echo notes >"$program/mine.txt"
before_mine=$(snapshot)
"$install" --from-build "$build" >/dev/null
"$install" --uninstall >"$scratch/out"
[ "$(snapshot)" = "$before_mine" ] || fail "uninstall did not leave the user's folder as it was:
$(diff <(echo "$before_mine") <(snapshot))"
grep -qF "Kept $program" "$scratch/out" || fail "no word of the program folder kept: $(cat "$scratch/out")"
rm -r "$program"

echo "== a list of the user's already in place: install keeps it, uninstall leaves it"
mkdir -p "$program/data"
printf 'mine\r\n' >"$program/data/KEN_ALL.CSV"
before_list=$(snapshot)
"$install" --from-build "$build" >/dev/null
[ "$(cat "$program/data/KEN_ALL.CSV")" = $'mine\r' ] || fail "install replaced the user's own list"
"$install" --uninstall >/dev/null
[ "$(snapshot)" = "$before_list" ] || fail "uninstall did not leave the user's list as it was:
$(diff <(echo "$before_list") <(snapshot))"
rm -r "$program"

echo "== an install by an earlier version, which noted only the folders outside its own: removed whole"
"$install" --from-build "$build" >/dev/null
grep -vxF -e "$program" -e "$program/data" "$program/.made-folders" >"$scratch/made" || true
mv "$scratch/made" "$program/.made-folders"
rm "$program/.installed-files"
"$install" --uninstall >/dev/null
[ "$(snapshot)" = "$before" ] || fail "uninstall of an earlier install left the home changed:
$(diff <(echo "$before") <(snapshot))"

echo "== into a data home that did not exist: made, and removed again"
export XDG_DATA_HOME="$scratch/new/share"
"$install" --from-build "$build"
[ -x "$XDG_DATA_HOME/nupika/nupika" ] || fail "nothing installed into XDG_DATA_HOME"
"$install" --uninstall
[ ! -e "$scratch/new" ] || fail "uninstall left $(find "$scratch/new")"
[ "$(snapshot)" = "$before" ] || fail "installing into XDG_DATA_HOME touched the home"
echo "install.sh: all checks passed"
