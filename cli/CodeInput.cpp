#include "CodeInput.h"

#include <algorithm>
#include <cstdio>

#include "platform/AnsiString.h"

namespace {

constexpr char16_t kReplacement = u'\uFFFD';
constexpr std::string_view kUtf8Replacement = "\xEF\xBF\xBD";

std::size_t Count(std::u16string_view text, char16_t c) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
}

std::size_t Count(std::string_view text, std::string_view piece) {
    std::size_t n = 0;
    for (std::size_t pos = text.find(piece); pos != std::string_view::npos;
         pos = text.find(piece, pos + piece.size())) {
        ++n;
    }
    return n;
}

// Bytes of the UTF-8 sequence that its first byte at text[i] announces, as
// far as the text goes.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = byte < 0xC0 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    return std::min(length, text.size() - i);
}

std::size_t CharacterLength(std::string_view text, std::size_t i, TextCoding coding) {
    return coding == TextCoding::Utf8 ? Utf8SequenceLength(text, i) : AnsiCharacterLength(text, i);
}

std::string Escaped(unsigned char byte) {
    char text[5];
    std::snprintf(text, sizeof text, "\\x%02X", byte);
    return text;
}

// The text between the double quotes of a quoted cell, blanks around them
// passed over; any other text as it is.
std::u16string_view Unquoted(std::u16string_view text) {
    std::u16string_view cell = text;
    while (!cell.empty() && IsBlank(cell.front())) {
        cell.remove_prefix(1);
    }
    while (!cell.empty() && IsBlank(cell.back())) {
        cell.remove_suffix(1);
    }
    if (cell.size() >= 2 && cell.front() == u'"' && cell.back() == u'"') {
        return cell.substr(1, cell.size() - 2);
    }
    return text;
}

}  // namespace

std::u16string DecodeLossy(std::string_view bytes, TextCoding coding) {
    return coding == TextCoding::Utf8 ? Utf8ToWide(bytes) : AnsiToWide(bytes);
}

std::optional<std::u16string> DecodeInputLine(std::string_view bytes, TextCoding coding) {
    // ASCII reads the same in both codings, and has nothing to check.
    if (std::all_of(bytes.begin(), bytes.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return std::u16string(bytes.begin(), bytes.end());
    }
    std::u16string text = DecodeLossy(bytes, coding);
    // Decoding turns what it cannot read into U+FFFD. Code page 932 holds no
    // U+FFFD of its own; in UTF-8 each written one is three bytes of the line.
    const std::size_t written = coding == TextCoding::Utf8 ? Count(bytes, kUtf8Replacement) : 0;
    if (Count(text, kReplacement) != written) {
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> CodeOfLine(std::u16string_view text) {
    return NormalizeCode(Unquoted(text));
}

bool IsBlankLine(std::u16string_view text) {
    const std::u16string_view cell = Unquoted(text);
    return std::all_of(cell.begin(), cell.end(), IsBlank);
}

std::string PrintableLine(std::string_view bytes, TextCoding coding) {
    std::string shown;
    // Character by character: a sequence that decodes on its own is shown as
    // its character, anything else byte by byte.
    for (std::size_t pos = 0; pos < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[pos]);
        const std::size_t length = CharacterLength(bytes, pos, coding);
        const std::string_view piece = bytes.substr(pos, length);
        const auto decoded = DecodeInputLine(piece, coding);
        // C0 and C1 controls could steer a terminal; they are shown as bytes.
        const bool control = !decoded || decoded->empty() || (*decoded)[0] < 0x20 ||
                             ((*decoded)[0] >= 0x7F && (*decoded)[0] <= 0x9F);
        if (!control && Count(*decoded, kReplacement) == 0 && decoded->size() <= 2) {
            shown += WideToUtf8(*decoded);
            pos += length;
        } else {
            shown += Escaped(byte);
            pos += 1;
        }
    }
    return shown;
}

std::string_view LineStart(std::string_view bytes, std::size_t most, TextCoding coding) {
    std::size_t end = 0;
    while (end < bytes.size()) {
        const std::size_t next = end + CharacterLength(bytes, end, coding);
        if (next > most) {
            break;
        }
        end = next;
    }
    return bytes.substr(0, end);
}
