#!/usr/bin/env bash
# `cmake --install` alone lays out a program that works: the window program
# and the companion in the program folder with the sample lists, about.dat
# and the link file beside them, the manual pages, and a launcher that names
# that folder, in a
# prefix whose name holds characters that the launcher's quoting must escape.
#
#   cmake_install_test.sh <build folder>
set -euo pipefail

build=$1
# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

prefix="$scratch/a \"prefix\" of \$user's 100%"
cmake --install "$build" --prefix "$prefix" >/dev/null
share=$prefix/share
program=$share/nupika

answer=$(cd "$scratch" && "$program/nupika-lookup" 4528799)
[ "$answer" = "$(printf '4528799\t愛知県清須市見本東清須見本郵便局　清須見本郵便局私書箱第１号')" ] ||
    fail "the installed companion answered: $answer"
[ ! -e "$program/data/prefectures" ] || fail "the companion left its cache behind"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program/nupika" --version)" = "ヌピカ $(
    sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$share/metainfo/example.nupika.nupika.metainfo.xml" | head -n 1)" ] ||
    fail "the installed program names another version than its AppStream entry"
for file in data/about.dat 最新版のダウンロード.html; do
    [ -s "$program/$file" ] || fail "no $file in the program folder"
done
for size in 16 24 32 48 256; do
    [ -s "$share/icons/hicolor/${size}x${size}/apps/nupika.png" ] || fail "no ${size} px icon"
done
[ -s "$share/icons/hicolor/scalable/apps/nupika.svg" ] || fail "no scalable icon"
for page in man1/nupika.1 man1/nupika-lookup.1 ja/man1/nupika.1 ja/man1/nupika-lookup.1; do
    [ -s "$share/man/$page" ] || fail "no manual page share/man/$page"
done

launcher=$share/applications/nupika.desktop
desktop-file-validate "$launcher"
# The launcher's Exec= read back as a desktop menu reads it: the string
# value's escapes, then the quoting, then %% for %.
exec_line=$(sed -n 's/^Exec=//p' "$launcher")
exec_path=$(python3 -c '
import sys
value = sys.argv[1].replace("\\\\", "\x00").replace("\x00", "\\")
assert value.startswith("\"") and value.endswith("\""), value
inner, out, i = value[1:-1], "", 0
while i < len(inner):
    if inner[i] == "\\":
        i += 1
    out += inner[i]
    i += 1
print(out.replace("%%", "%"))' "$exec_line")
[ "$exec_path" = "$program/nupika" ] || fail "the launcher starts '$exec_path', not $program/nupika"
[ "$(sed -n 's/^Path=//p' "$launcher")" = "$program" ] || fail "the launcher runs elsewhere than $program"
echo "cmake --install: all checks passed"
