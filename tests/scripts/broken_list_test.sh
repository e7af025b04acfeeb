#!/usr/bin/env bash
# A list that is none is refused before anything is written: install.sh and
# run.sh end with status 2 and one line why, and the installed list stays as it
# was. Of a zip only the list itself is ever unpacked.
#
#   broken_list_test.sh <source folder> <build folder holding app/nupika, cli/nupika-lookup and app/icons>
set -euo pipefail

source_dir=$1
build=$2
install=$source_dir/scripts/install.sh
run=$source_dir/scripts/run.sh
# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch/home
unset XDG_DATA_HOME
mkdir -p "$HOME"
program=$HOME/.local/share/nupika
# The scripts' own scratch folders are made here, so that a name in a zip that
# climbs out of one lands in this test's folder.
export TMPDIR=$scratch/tmp/unpack
mkdir -p "$TMPDIR"

# zip_of ZIP NAME=FILE...: a zip that holds each FILE under the entry NAME,
# written as it stands.
zip_of() {
    python3 - "$@" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as archive:
    for pair in sys.argv[2:]:
        name, _, path = pair.partition("=")
        with open(path, "rb") as data:
            entry = zipfile.ZipInfo(name, (2025, 3, 31, 9, 0, 0))
            archive.writestr(entry, data.read(), zipfile.ZIP_DEFLATED)
PY
}

lists=$scratch/lists
mkdir "$lists"
sample=$source_dir/data/KEN_ALL.CSV
head -n 3 "$sample" >"$lists/KEN_ALL.CSV"
# A list long enough for its last 1,000 bytes to be within the packed lines.
LC_ALL=C awk 'NR == 1 { for (i = 0; i < 4000; i++) { line = $0; sub(/0609900/, 6000000 + 7 * i, line); print line } }' \
    "$sample" >"$lists/long.csv"
zip_of "$lists/whole.zip" "KEN_ALL.CSV=$lists/long.csv"
head -c -1000 "$lists/whole.zip" >"$lists/cut.zip"
cp "$lists/whole.zip" "$lists/damaged.zip"
printf 'damaged!' | dd of="$lists/damaged.zip" bs=1 seek=$(($(stat -c %s "$lists/whole.zip") / 2)) conv=notrunc status=none
echo "not a zip" >"$lists/not-a-zip.zip"
zip_of "$lists/elsewhere.zip" "lists/KEN_ALL.CSV=$lists/KEN_ALL.CSV" "ken_all.csv=$lists/KEN_ALL.CSV"
: >"$lists/empty.csv"
zip_of "$lists/empty.zip" "KEN_ALL.CSV=$lists/empty.csv"
iconv -f CP932 -t EUC-JP "$sample" >"$lists/euc-jp.csv"
zip_of "$lists/euc-jp.zip" "KEN_ALL.CSV=$lists/euc-jp.csv"
cut -d, -f1-8 "$sample" >"$lists/eight-fields.csv"
LC_ALL=C sed '1s/,/,\xff\xfe/' "$sample" >"$lists/undecodable.csv"

# Offices' lists of our sample's lines: whole, cut, empty and in EUC-JP.
sed -n 2,3p "$source_dir/data/JIGYOSYO.CSV" >"$lists/JIGYOSYO.CSV"
LC_ALL=C awk 'NR == 1 { for (i = 0; i < 4000; i++) { line = $0; sub(/0608799/, 6000000 + 7 * i, line); print line } }' \
    "$source_dir/data/JIGYOSYO.CSV" >"$lists/long-offices.csv"
zip_of "$lists/jigyosyo.zip" "JIGYOSYO.CSV=$lists/long-offices.csv"
head -c -1000 "$lists/jigyosyo.zip" >"$lists/cut-jigyosyo.zip"
zip_of "$lists/empty-jigyosyo.zip" "JIGYOSYO.CSV=$lists/empty.csv"
iconv -f CP932 -t EUC-JP "$lists/JIGYOSYO.CSV" >"$lists/euc-jp-offices.csv"
zip_of "$lists/euc-jp-jigyosyo.zip" "JIGYOSYO.CSV=$lists/euc-jp-offices.csv"
LC_ALL=C sed '1s/,/,\xff\xfe/' "$lists/JIGYOSYO.CSV" >"$lists/undecodable-offices.csv"
broken_offices=(
    "cut-jigyosyo.zip:cut short or damaged"
    "empty-jigyosyo.zip:is empty"
    "euc-jp-offices.csv:is in EUC-JP"
    "euc-jp-jigyosyo.zip:is in EUC-JP"
    "undecodable-offices.csv:neither in code page 932 nor in UTF-8"
)

# Every way a list is none, with a word of the reason that must be given.
broken=(
    "missing.zip:No such file"
    "not-a-zip.zip:cut short or damaged"
    "cut.zip:cut short or damaged"
    "damaged.zip:cut short or damaged"
    "elsewhere.zip:holds no KEN_ALL.CSV"
    "empty.zip:is empty"
    "empty.csv:is empty"
    "euc-jp.csv:is in EUC-JP"
    "euc-jp.zip:is in EUC-JP"
    "eight-fields.csv:has 8 fields, not 15"
    "undecodable.csv:neither in code page 932 nor in UTF-8"
)

install_sh() {
    "$install" --from-build "$build" "$@"
}
# run.sh as on a desktop, with stand-ins that note any attempt at setting up or
# building. (Unpacking with cmake goes through to cmake: earlier run.sh did.)
mkdir "$scratch/bin"
for tool in apt-get sudo; do
    printf '#!/bin/sh\necho %s >>"%s/called"\nexit 1\n' "$tool" "$scratch" >"$scratch/bin/$tool"
done
printf '#!/bin/sh\necho "install ok installed"\n' >"$scratch/bin/dpkg-query"
cat >"$scratch/bin/cmake" <<EOF
#!/bin/sh
[ "\$1" != -E ] || exec "$(command -v cmake)" "\$@"
echo cmake >>"$scratch/called"
exit 1
EOF
chmod +x "$scratch/bin/"*
run_sh() {
    QT_QPA_PLATFORM=offscreen PATH="$scratch/bin:$PATH" "$run" "$@"
}
run_folder() {
    find "$source_dir/run" -printf '%P %s %T@\n' 2>/dev/null | sort || true
}

# refused WORDS COMMAND LIST...: COMMAND given the LISTs ends with status 2
# and one line that holds WORDS, and changes neither the home nor the run folder.
refused() {
    local words=$1 command=$2 status=0 home run_before given
    shift 2
    given="$command $(cd "$lists" && echo "${@#"$lists/"}")"
    home=$(snapshot)
    run_before=$(run_folder)
    "$command" "$@" >/dev/null 2>"$scratch/err" || status=$?
    [ "$status" = 2 ] || fail "$given ended with $status, not 2: $(cat "$scratch/err")"
    [ "$(wc -l <"$scratch/err")" = 1 ] || fail "$given said not one line: $(cat "$scratch/err")"
    grep -qF "$words" "$scratch/err" || fail "$given did not say \"$words\": $(cat "$scratch/err")"
    [ "$(snapshot)" = "$home" ] || fail "$given changed the home:
$(diff <(echo "$home") <(snapshot))"
    [ "$(run_folder)" = "$run_before" ] || fail "$given changed the run folder"
    [ ! -e "$scratch/called" ] || fail "$given went on to $(cat "$scratch/called")"
}

refused_by() {
    local case list words
    for case in "${broken[@]}"; do
        IFS=: read -r list words <<<"$case"
        refused "$words" "$1" "$lists/$list"
    done
    # A broken offices' list beside a good national list, in either order.
    for case in "${broken_offices[@]}"; do
        IFS=: read -r list words <<<"$case"
        refused "$words" "$1" "$lists/$list" "$lists/KEN_ALL.CSV"
        refused "$words" "$1" "$lists/KEN_ALL.CSV" "$lists/$list"
    done
    refused "Two national lists given" "$1" "$lists/KEN_ALL.CSV" "$lists/KEN_ALL.CSV"
    refused "Two offices' lists given" "$1" "$lists/JIGYOSYO.CSV" "$lists/jigyosyo.zip"
}

echo "== nothing installed yet: nothing is written"
refused_by install_sh
refused_by run_sh

echo "== the unpacker alone: a damaged entry leaves nothing in its folder"
mkdir "$scratch/unpacked"
status=0
python3 "$source_dir/scripts/unzip_entry.py" "$lists/damaged.zip" "$scratch/unpacked" KEN_ALL.CSV \
    >/dev/null 2>&1 || status=$?
[ "$status" = 2 ] || fail "a damaged entry was unpacked with status $status, not 2"
[ -z "$(ls -A "$scratch/unpacked")" ] || fail "a damaged entry left $(ls -A "$scratch/unpacked")"

echo "== a zip whose names climb out: only its list is unpacked"
echo outside >"$lists/outside.txt"
zip_of "$lists/climbing.zip" "../../climbed.txt=$lists/outside.txt" \
    "$scratch/tmp/absolute.txt=$lists/outside.txt" "KEN_ALL.CSV=$lists/KEN_ALL.CSV"
install_sh "$lists/climbing.zip" >/dev/null
cmp -s "$program/data/KEN_ALL.CSV" "$lists/KEN_ALL.CSV" || fail "the zip's list was not installed"
[ -z "$(find "$scratch" -name climbed.txt -o -name absolute.txt)" ] ||
    fail "unpacked beside the list: $(find "$scratch" -name climbed.txt -o -name absolute.txt)"

echo "== installed: the lists stay as they were"
install_sh "$lists/jigyosyo.zip" >/dev/null
cmp -s "$program/data/JIGYOSYO.CSV" "$lists/long-offices.csv" || fail "the offices' list was not installed"
refused_by install_sh
cmp -s "$program/data/KEN_ALL.CSV" "$lists/KEN_ALL.CSV" || fail "the installed list was replaced"
cmp -s "$program/data/JIGYOSYO.CSV" "$lists/long-offices.csv" || fail "the installed offices' list was replaced"
echo "broken lists: all checks passed"
