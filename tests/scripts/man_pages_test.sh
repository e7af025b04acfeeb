#!/usr/bin/env bash
# The manual pages render without a warning, in both languages and at the
# widths of common terminals, and the companion's pages list the options of
# its --help, no more and no fewer.
#
#   man_pages_test.sh <build folder> <the built nupika-lookup>
set -euo pipefail

build=$1
lookup=$2
# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"

pages=("$build"/man/man1/nupika.1 "$build"/man/man1/nupika-lookup.1
    "$build"/man/ja/man1/nupika.1 "$build"/man/ja/man1/nupika-lookup.1)
for page in "${pages[@]}"; do
    [ -f "$page" ] || fail "no page $page: build the target nupika_man"
    said=$(groff -ww -k -man -Tutf8 -z "$page" 2>&1) || fail "groff failed on $page: $said"
    [ -z "$said" ] || fail "groff warns of $page: $said"
    said=$(mandoc -T lint -W warning "$page" 2>&1) || fail "mandoc lints $page: $said"
    for width in 60 80 120; do
        said=$(LANG=C.UTF-8 MANWIDTH=$width man -l "$page" 2>&1 >/dev/null) ||
            fail "man -l failed on $page: $said"
        [ -z "$said" ] || fail "man -l warns of $page at $width columns: $said"
    done
done

# The options as --help lists them (its lines that start with an option)
# and as a page's OPTIONS section does (the tags of its items).
help_options=$("$lookup" --help | python3 -c '
import re, sys
names = set()
for line in sys.stdin:
    if re.match(r"  -", line):
        names.update(re.findall(r"(?<![\w-])(--?[a-z][a-z-]*|--(?=\s|$))", line.split("  ")[1]))
print("\n".join(sorted(names)))')
[ -n "$help_options" ] || fail "--help lists no option"
for page in "$build"/man/man1/nupika-lookup.1 "$build"/man/ja/man1/nupika-lookup.1; do
    page_options=$(python3 - "$page" <<'PY'
import re, sys
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
names, section, tagged = set(), None, False
for line in lines:
    if line.startswith(".SH"):
        section = line[3:].replace("\\:", "").strip()
    elif section in ("OPTIONS", "オプション"):
        if line.startswith(".TP"):
            tagged = True
            continue
        if tagged:
            tag = line.split(" ", 1)[1] if line.startswith(".") else line
            tag = tag.replace("\\-", "-").replace('"', " ").replace(",", " ")
            names.update(re.findall(r"(?<![\w-])(--?[a-z][a-z-]*|--(?=\s|$))", tag))
        tagged = False
print("\n".join(sorted(names)))
PY
)
    [ "$page_options" = "$help_options" ] ||
        fail "$page lists the options:
$page_options
but --help lists:
$help_options"
done
echo "man pages: all checks passed"
