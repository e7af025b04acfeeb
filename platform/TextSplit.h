#pragma once

// The line split and the field split, on UTF-16 text and on code page 932
// bytes alike. They cut every line of the national list and every cache
// record, so the byte forms look at eight bytes at a time; all of it lives in
// this header, where the compiler can fold it into its callers (and the tests
// and fuzzers can reach each piece).

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace text_split {

template <class Char>
bool IsBlank(Char c) {
    const auto unit = static_cast<std::make_unsigned_t<Char>>(c);
    return unit >= 0x01 && unit <= 0x20;
}

// Where the first CR or LF in [p, end) is, or end.
inline const char16_t* FindLineBreak(const char16_t* p, const char16_t* end) {
    while (p < end && (*p > u'\r' || (*p != u'\r' && *p != u'\n'))) {
        ++p;
    }
    return p;
}

inline const char* FindLineBreak(const char* p, const char* end) {
    // memchr is fast, but a search for one of the two that ran on to the end
    // of the text would make a list of the other kind of line end quadratic:
    // both are searched window by window.
    constexpr std::size_t kWindow = 256;
    while (p < end) {
        const std::size_t window = std::min(kWindow, static_cast<std::size_t>(end - p));
        const void* cr = std::memchr(p, '\r', window);
        const std::size_t beforeCr =
            cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - p) : window;
        if (const void* lf = std::memchr(p, '\n', beforeCr); lf != nullptr) {
            return static_cast<const char*>(lf);
        }
        if (cr != nullptr) {
            return static_cast<const char*>(cr);
        }
        p += window;
    }
    return end;
}

// The line split: calls visit with each line of the text, and returns how much
// of the text it used. A line runs to the next CR or LF; one CR, then one LF,
// end it. When `more` says that the text goes on, a last line without its
// line break, or one ending in CR that an LF may follow, is left unused.
template <class Char, class Visit>
std::size_t VisitLines(std::basic_string_view<Char> text, bool more, Visit&& visit) {
    const Char* const begin = text.data();
    const Char* const end = begin + text.size();
    const Char* p = begin;
    while (p < end) {
        const Char* lineBreak = FindLineBreak(p, end);
        if (more && (lineBreak == end || (*lineBreak == Char('\r') && lineBreak + 1 == end))) {
            break;
        }
        visit(std::basic_string_view<Char>(p, static_cast<std::size_t>(lineBreak - p)));
        p = lineBreak;
        if (p < end && *p == Char('\r')) {
            ++p;
        }
        if (p < end && *p == Char('\n')) {
            ++p;
        }
    }
    return static_cast<std::size_t>(p - begin);
}

// Passes over the rest of a line that is not held, up to and through its
// line break; returns how much of the text it used. `skipping` stays true
// while the line runs on past the text. As in VisitLines, a CR last in a text
// that goes on is left unused: an LF may follow it.
inline std::size_t SkipLineRest(std::string_view text, bool more, bool& skipping) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = FindLineBreak(begin, end);
    if (p == end) {
        return text.size();
    }
    if (*p == '\r' && p + 1 == end && more) {
        return static_cast<std::size_t>(p - begin);
    }
    if (*p == '\r') {
        ++p;
    }
    if (p < end && *p == '\n') {
        ++p;
    }
    skipping = false;
    return static_cast<std::size_t>(p - begin);
}

// The next double quote in [p, end), or end.
inline const char16_t* FindQuote(const char16_t* p, const char16_t* end) {
    while (p < end && *p != u'"') {
        ++p;
    }
    return p;
}

// Where a plain field starting at p ends: at the next blank or comma, or end.
inline const char16_t* FindPlainEnd(const char16_t* p, const char16_t* end) {
    while (p < end && !IsBlank(*p) && *p != u',') {
        ++p;
    }
    return p;
}

// The byte forms of the two above look at eight bytes at a time: a mask with
// the high bit of every byte below `limit` (at most 0x80) set, exact up to
// its lowest set bit, which is all that is used of it.
inline constexpr std::uint64_t kEightOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kEightHighs = 0x8080808080808080ULL;

inline std::uint64_t BytesBelow(std::uint64_t word, std::uint64_t limit) {
    return (word - kEightOnes * limit) & ~word & kEightHighs;
}
inline std::uint64_t BytesEqual(std::uint64_t word, char byte) {
    return BytesBelow(word ^ (kEightOnes * static_cast<unsigned char>(byte)), 1);
}
// Index of the first byte that a non-zero mask marks.
inline std::size_t FirstMarked(std::uint64_t mask) {
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
    } else {
        return static_cast<std::size_t>(std::countl_zero(mask)) / 8;
    }
}

inline const char* FindQuote(const char* p, const char* end) {
    for (std::uint64_t word; end - p >= 8; p += 8) {
        std::memcpy(&word, p, 8);
        if (const std::uint64_t quotes = BytesEqual(word, '"'); quotes != 0) {
            return p + FirstMarked(quotes);
        }
    }
    while (p < end && *p != '"') {
        ++p;
    }
    return p;
}

inline const char* FindPlainEnd(const char* p, const char* end) {
    for (std::uint64_t word; end - p >= 8;) {
        std::memcpy(&word, p, 8);
        // Blanks are the bytes 0x01 to 0x20: a NUL is marked too, and passed.
        const std::uint64_t marked = BytesBelow(word, 0x21) | BytesEqual(word, ',');
        if (marked == 0) {
            p += 8;
            continue;
        }
        p += FirstMarked(marked);
        if (*p != '\0') {
            return p;
        }
        ++p;
    }
    while (p < end && !IsBlank(*p) && *p != ',') {
        ++p;
    }
    return p;
}

// The field split of `line`. The sink gets Begin() for each field and then
// Append(p, n) for each run of the line that the field holds, in order: a
// plain field is one run; a quoted field is the runs between its quotes, a
// doubled quote inside it being the run of its first quote. The split stops
// once sink.Count() reaches maxFields.
template <class Char, class Sink>
void SplitFields(std::basic_string_view<Char> line, int maxFields, Sink& sink) {
    constexpr Char kQuote = Char('"');
    constexpr Char kComma = Char(',');
    const Char* const text = line.data();
    const std::size_t n = line.size();
    std::size_t pos = 0;
    auto skipBlanks = [&] {
        while (pos < n && IsBlank(text[pos])) {
            ++pos;
        }
    };
    skipBlanks();
    while (pos < n && sink.Count() < maxFields) {
        sink.Begin();
        if (text[pos] == kQuote) {
            ++pos;
            while (pos < n) {
                // The run up to the next quote in one go.
                const auto next = static_cast<std::size_t>(FindQuote(text + pos, text + n) - text);
                sink.Append(text + pos, next - pos);
                pos = next;
                if (pos + 1 < n && text[pos + 1] == kQuote) {
                    sink.Append(text + pos, 1);
                    pos += 2;
                } else if (pos < n) {
                    ++pos;  // the closing quote
                    break;
                }
            }
        } else {
            const std::size_t start = pos;
            pos = static_cast<std::size_t>(FindPlainEnd(text + pos, text + n) - text);
            sink.Append(text + start, pos - start);
        }
        skipBlanks();
        if (pos < n && text[pos] == kComma) {
            if (pos == n - 1 && sink.Count() < maxFields) {
                sink.Begin();  // a comma at the very end leaves one empty field
            }
            ++pos;
            skipBlanks();
        }
    }
}

}  // namespace text_split
