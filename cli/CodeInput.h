#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "postal/CodeForm.h"

// The text coding of the companion's standard input and output.
enum class TextCoding { Utf8, Cp932 };

// One line of input as UTF-16, or std::nullopt when it holds bytes that are
// not valid in the coding: such a line is reported, never passed on.
std::optional<std::u16string> DecodeInputLine(std::string_view bytes, TextCoding coding);

// The line as UTF-16 whatever it holds: what cannot be read is U+FFFD.
std::u16string DecodeLossy(std::string_view bytes, TextCoding coding);

// The code that a line or argument stands for: a code as NormalizeCode reads
// one, also between double quotes, as CSV files and Japan Post's own list
// write a cell ("452-0961", "4520961").
std::optional<std::string> CodeOfLine(std::u16string_view text);

// Whether the text is empty or blanks alone (spaces, tabs, ideographic
// spaces), as an empty cell of a column is, quoted ("") or not.
bool IsBlankLine(std::u16string_view text);

// A line of input as it may be shown on a terminal (UTF-8): characters of the
// coding as they are, control characters and bytes the coding does not hold
// as \xNN.
std::string PrintableLine(std::string_view bytes, TextCoding coding);

// The first bytes of a line, at most `most` of them, ending where a character
// of the coding ends: the start of a line too long to be shown whole.
std::string_view LineStart(std::string_view bytes, std::size_t most, TextCoding coding);
