/*
 * Converts between file bytes and UTF-16 text. EncodingByMark picks an encoding from a leading
 * byte-order mark, DecodeUtf16 reads UTF-16 bytes in either byte order, and EncodeFileText writes
 * text back with that encoding's mark (code page 932 gets none). AppendUtf16 writes the bytes for
 * both UTF-16 orders.
 */
#include "TextEncoding.h"

#include "AnsiString.h"

namespace {

// Writes two bytes for each UTF-16 unit, high byte first when bigEndian (0x3042 gives 30 42, else
// 42 30), and adds no mark.
void AppendUtf16(std::string& out, std::u16string_view text, bool bigEndian) {
    for (char16_t c : text) {
        const char hi = static_cast<char>(c >> 8);
        const char lo = static_cast<char>(c & 0xFF);
        out.push_back(bigEndian ? hi : lo);
        out.push_back(bigEndian ? lo : hi);
    }
}

}  // namespace

TextEncoding EncodingByMark(std::string_view bytes, std::size_t& markLength) {
    auto startsWith = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    const struct {
        std::string_view mark;
        TextEncoding encoding;
    } marks[] = {{"\xEF\xBB\xBF", TextEncoding::Utf8},
                 {"\xFF\xFE", TextEncoding::Utf16LE},
                 {"\xFE\xFF", TextEncoding::Utf16BE}};
    // The UTF-8 mark is checked first; the two UTF-16 marks differ in their first byte, so at most
    // one matches.
    for (const auto& m : marks) {
        if (startsWith(m.mark)) {
            markLength = m.mark.size();
            return m.encoding;
        }
    }
    // Without a mark, markLength 0 makes callers read from the first byte.
    markLength = 0;
    return TextEncoding::Ansi;
}

std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian) {
    std::u16string out;
    out.reserve(bytes.size() / 2 + 1);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    // Pairs only: a trailing odd byte is left for the check below.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const unsigned hi = bigEndian ? in[i] : in[i + 1];
        const unsigned lo = bigEndian ? in[i + 1] : in[i];
        out.push_back(static_cast<char16_t>(hi << 8 | lo));
    }
    if (bytes.size() % 2 != 0) {
        out.push_back(u'\uFFFD');  // a lone last byte is no character
    }
    return out;
}

std::string EncodeFileText(std::u16string_view text, TextEncoding encoding) {
    std::string out;
    switch (encoding) {
        case TextEncoding::Ansi:
            return WideToAnsi(text);
        case TextEncoding::Utf8:
            return "\xEF\xBB\xBF" + WideToUtf8(text);
        case TextEncoding::Utf16LE:
            out = "\xFF\xFE";
            AppendUtf16(out, text, false);
            return out;
        case TextEncoding::Utf16BE:
            out = "\xFE\xFF";
            AppendUtf16(out, text, true);
            return out;
    }
    // Reached only for a value outside the enum's four cases: an empty string.
    return out;
}
