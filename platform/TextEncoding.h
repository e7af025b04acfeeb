#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Encodings a list can remember from the last file loaded into it.
enum class TextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

// The encoding a file's byte-order mark names, and the mark's length; a file
// without a mark is code page 932 from its first byte.
TextEncoding EncodingByMark(std::string_view bytes, std::size_t& markLength);

// UTF-16 bytes in the order given, without a mark; a lone last byte reads U+FFFD.
std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian);

// The text as a file in `encoding`: code page 932 as it stands, the others
// after their byte-order mark.
std::string EncodeFileText(std::u16string_view text, TextEncoding encoding);
