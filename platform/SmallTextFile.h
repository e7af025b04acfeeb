#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AnsiString.h"

// The small text files beside the program (the About box's data/about.dat and
// the latest-version link file) are read into one fixed text buffer, then cut
// into non-empty lines. These are the rules for both:
// - carriage returns are dropped and a byte 0x1A ends the text;
// - the text is read in pieces of at most kReadPieceBytes, each ending after
//   a line feed; a NUL byte ends what its piece contributes;
// - at most kTextBufferBytes - 1 bytes of text are kept: reading stops there;
// - lines are separated by runs of line feeds; no line is empty.
inline constexpr std::size_t kTextBufferBytes = 5000;
inline constexpr std::size_t kReadPieceBytes = 999;

// The text gathered from a file's bytes.
AnsiString GatherSmallText(std::string_view fileBytes);

// The first `wanted` non-empty lines of a gathered text (fewer when it has fewer).
std::vector<AnsiString> FirstNonEmptyLines(std::string_view text, std::size_t wanted);

// Opens the file (UTF-8 path), gathers its text and returns its first `wanted`
// non-empty lines; std::nullopt when the file cannot be opened.
std::optional<std::vector<AnsiString>> ReadFirstNonEmptyLines(const std::string& path,
                                                              std::size_t wanted);
