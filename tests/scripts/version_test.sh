#!/usr/bin/env bash
# One version everywhere: `nupika --version` prints it and ends with status 0
# without a display, a version that cannot be written is an error, and the
# AppStream entry's newest release and the changelog's first entry name it.
#
#   version_test.sh <source folder> <the built nupika> <the project's version>
set -euo pipefail

source_dir=$1
nupika=$2
version=$3
# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
status=0
"${no_display[@]}" "$nupika" --version >"$scratch/out" 2>"$scratch/err" || status=$?
[ "$status" = 0 ] || fail "--version: status $status: $(cat "$scratch/err")"
[ "$(cat "$scratch/out")" = "ヌピカ $version" ] || fail "--version printed: $(cat "$scratch/out")"
[ "$(wc -l <"$scratch/out")" = 1 ] || fail "--version printed more than one line"
[ ! -s "$scratch/err" ] || fail "--version wrote to standard error: $(cat "$scratch/err")"

status=0
"${no_display[@]}" "$nupika" --version >/dev/full 2>"$scratch/err" || status=$?
[ "$status" != 0 ] || fail "--version into a full device ended with status 0"
[ -s "$scratch/err" ] || fail "--version into a full device said nothing"

metainfo=$source_dir/app/nupika.metainfo.xml
appstreamcli validate --no-net "$metainfo" >/dev/null || fail "$(appstreamcli validate --no-net "$metainfo")"
newest=$(xmllint --xpath 'string(/component/releases/release[1]/@version)' "$metainfo")
[ "$newest" = "$version" ] || fail "the AppStream entry's newest release is '$newest', not $version"
first=$(grep -m 1 '^## ' "$source_dir/CHANGELOG.md")
[[ $first == "## $version "* ]] || fail "CHANGELOG.md begins with '$first', not $version"
echo "version: all checks passed"
