#!/usr/bin/env python3
"""Turns a manual page's source in docs/man/ into the page that is installed.

    man_page.py <source> <page> <version> [ja]

@VERSION@ becomes the project's version, and no word is hyphenated (file
names and options must stay whole). A page in Japanese (ja) gets what troff
needs to set it: troff breaks lines only at spaces, and Japanese puts none
between words, so every place between two Japanese characters where a line
may break (not before closing punctuation or a small kana, not after an
opening bracket) gets troff's invisible break point \\:, the lines are set
flush left, since a line without spaces cannot be stretched to the margin,
and a line of filled text that ends in a Japanese character runs on into the
next line of text (\\c) rather than taking the word space that troff puts
between input lines.
"""
import os
import sys

NO_BREAK_BEFORE = set("、。，．・：；？！ー」』）】〕〉》”’ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ々")
NO_BREAK_AFTER = set("「『（【〔〈《“‘")


def is_wide(ch):
    return (
        "\u3000" <= ch <= "\u30ff"  # punctuation, kana
        or "\u3400" <= ch <= "\u9fff"  # kanji
        or "\uf900" <= ch <= "\ufaff"
        or "\uff00" <= ch <= "\uffef"  # full-width forms
    )


def is_text(line):
    return line != "" and not line.startswith((".", "'"))


def with_break_points(line):
    out = []
    for here, after in zip(line, line[1:] + "\n"):
        out.append(here)
        if (is_wide(here) and is_wide(after) and after not in NO_BREAK_BEFORE
                and here not in NO_BREAK_AFTER):
            out.append("\\:")
    return "".join(out)


def page_lines(lines, japanese):
    filling = True
    for line, following in zip(lines, lines[1:] + [""]):
        if line.startswith((".nf", ".EX")):
            filling = False
        elif line.startswith((".fi", ".EE")):
            filling = True
        # Comment lines and the title line stay as written: the title's fields
        # are printed whole in the page's header and footer.
        if japanese and not line.startswith((".\\\"", ".TH")):
            line = with_break_points(line)
            if filling and is_text(line) and is_text(following) and is_wide(line[-1]):
                line += "\\c"
        yield line
        if line.startswith(".TH"):
            yield ".nh"
            if japanese:
                yield ".ad l"


def main(source, page, version, language="en"):
    with open(source, encoding="utf-8") as f:
        lines = f.read().replace("@VERSION@", version).split("\n")
    os.makedirs(os.path.dirname(page), exist_ok=True)
    with open(page, "w", encoding="utf-8") as f:
        f.write("\n".join(page_lines(lines, language == "ja")))


if __name__ == "__main__":
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    main(*sys.argv[1:])
