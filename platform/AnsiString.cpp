#include "AnsiString.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Generated when the program is built (Cp932TableGen.cpp).
#include "Cp932Table.inc"

namespace {

constexpr char16_t kReplacement = u'\uFFFD';
constexpr std::uint16_t kUnmapped = cp932_table::kUnmapped;

bool IsTrailByte(unsigned char b) {
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}
bool IsSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}
bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Code page 932 in both directions, from tables generated out of glibc's
// "CP932" converter, which carries Microsoft's mapping, when the program was
// built: lookups cheap enough to run on every field of the national list,
// and nothing to build when the program starts.
bool IsLead(unsigned char b) {
    return cp932_table::kLeadRow[b] != 0;
}
// kUnmapped for lead bytes and unmapped bytes.
char16_t Single(unsigned char b) {
    return cp932_table::kSingle[b];
}
// For a lead byte; kUnmapped where no character is.
char16_t Pair(unsigned char lead, unsigned char trail) {
    return cp932_table::kPair[cp932_table::kLeadRow[lead] - 1][trail];
}
// The byte, (lead << 8 | trail), or kUnmapped.
std::uint16_t Encode(char16_t c) {
    return cp932_table::kEncodePages[cp932_table::kEncodePage[c >> 8]][c & 0xFF];
}
// Whether the unit decodes and encodes back to itself.
bool SingleExact(unsigned char b) {
    return cp932_table::kSingleExact[b] != 0;
}
bool PairExact(unsigned char lead, unsigned char trail) {
    return (cp932_table::kPairExact[cp932_table::kLeadRow[lead] - 1][trail >> 6] >> (trail & 63) &
            1) != 0;
}

}  // namespace

void AnsiToWideInto(std::string_view ansi, std::u16string& out) {
    out.resize(ansi.size());  // never more units than bytes
    const auto* in = reinterpret_cast<const unsigned char*>(ansi.data());
    const std::size_t n = ansi.size();
    char16_t* o = out.data();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = in[i];
        if (b < 0x80) {
            // ASCII stands for itself in code page 932; the list's runs of
            // digits, quotes and commas go eight bytes at a time.
            std::uint64_t eight;
            while (i + 8 <= n &&
                   (std::memcpy(&eight, in + i, 8), eight & 0x8080808080808080ULL) == 0) {
                for (int k = 0; k < 8; ++k) {
                    *o++ = in[i + k];
                }
                i += 8;
            }
            while (i < n && in[i] < 0x80) {
                *o++ = in[i++];
            }
            continue;
        }
        char16_t c = Single(b);
        ++i;
        if (IsLead(b) && i < n && IsTrailByte(in[i])) {
            c = Pair(b, in[i++]);
        }
        // A lead byte without its trail leaves the next byte to start afresh,
        // so a broken character never swallows a line break.
        *o++ = c == kUnmapped ? kReplacement : c;
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
}

void AppendWideAsAnsi(std::u16string_view wide, AnsiString& out) {
    const std::size_t start = out.size();
    out.resize(start + wide.size() * 2);  // never more than two bytes a unit
    char* o = out.data() + start;
    const std::size_t n = wide.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = wide[i];
        if (c < 0x80) {  // ASCII stands for itself
            *o++ = static_cast<char>(c);
            continue;
        }
        const std::uint16_t code = Encode(c);
        if (code <= 0xFF) {
            *o++ = static_cast<char>(code);
        } else if (code != kUnmapped) {
            *o++ = static_cast<char>(code >> 8);
            *o++ = static_cast<char>(code & 0xFF);
        } else {
            if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(wide[i + 1])) {
                ++i;  // a character beyond the BMP: one "?" for the pair
            }
            *o++ = '?';
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
}

void WideToAnsiInto(std::u16string_view wide, AnsiString& out) {
    out.clear();
    AppendWideAsAnsi(wide, out);
}

std::u16string AnsiToWide(std::string_view ansi) {
    std::u16string out;
    AnsiToWideInto(ansi, out);
    return out;
}

AnsiString WideToAnsi(std::u16string_view wide) {
    AnsiString out;
    WideToAnsiInto(wide, out);
    return out;
}

std::size_t AnsiCharacterLength(std::string_view text, std::size_t i) {
    const auto b = static_cast<unsigned char>(text[i]);
    return IsLead(b) && i + 1 < text.size() && IsTrailByte(static_cast<unsigned char>(text[i + 1]))
               ? 2
               : 1;
}

bool RoundTripsUnchanged(std::string_view ansi) {
    const auto* in = reinterpret_cast<const unsigned char*>(ansi.data());
    const std::size_t n = ansi.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = in[i];
        if (b < 0x80) {
            ++i;
        } else if (IsLead(b)) {
            // A pair that is not exact, or a lead byte without a trail byte
            // (which decodes to U+FFFD), fails alike.
            if (i + 1 == n || !PairExact(b, in[i + 1])) {
                return false;
            }
            i += 2;
        } else if (SingleExact(b)) {
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

void ReplaceAllAnsi(AnsiString& text, std::string_view from, std::string_view to) {
    if (from.empty() || text.find(from) == AnsiString::npos) {
        return;
    }
    AnsiString out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, from.size(), from) == 0) {
            out += to;
            i += from.size();
        } else {
            const std::size_t length = AnsiCharacterLength(text, i);
            out.append(text, i, length);
            i += length;
        }
    }
    text = std::move(out);
}

int CompareAnsi(std::string_view a, std::string_view b) noexcept {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    const int byBytes = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);  // memcmp is unsigned
    if (byBytes != 0) {
        return byBytes < 0 ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

std::string WideToUtf8(std::u16string_view wide) {
    std::string out;
    AppendWideAsUtf8(wide, out);
    return out;
}

void AppendWideAsUtf8(std::u16string_view wide, std::string& out) {
    out.reserve(out.size() + wide.size() * 3);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        std::uint32_t c = wide[i];
        if (IsHighSurrogate(wide[i]) && i + 1 < wide.size() && IsLowSurrogate(wide[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        } else if (IsSurrogate(wide[i])) {
            c = kReplacement;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
}

namespace {

// Length of the UTF-8 sequence a lead byte announces and its payload bits; 0 if invalid.
int Utf8SequenceLength(unsigned char b, std::uint32_t& bits) {
    if (b < 0x80) {
        bits = b;
        return 1;
    }
    if (b >= 0xC2 && b <= 0xDF) {
        bits = b & 0x1F;
        return 2;
    }
    if (b >= 0xE0 && b <= 0xEF) {
        bits = b & 0x0F;
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        bits = b & 0x07;
        return 4;
    }
    return 0;
}

void AppendCodePoint(std::u16string& out, std::uint32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

// Decodes one sequence at in[i]; returns the bytes used, at least one.
std::size_t DecodeUtf8Sequence(const unsigned char* in, std::size_t n, std::size_t i,
                               std::uint32_t& c) {
    const int len = Utf8SequenceLength(in[i], c);
    if (len == 0 || i + len > n) {
        c = kReplacement;
        return 1;
    }
    for (int k = 1; k < len; ++k) {
        if ((in[i + k] & 0xC0) != 0x80) {
            c = kReplacement;
            return 1;
        }
        c = (c << 6) | (in[i + k] & 0x3F);
    }
    const std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < minimum[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        c = kReplacement;
        return 1;
    }
    return static_cast<std::size_t>(len);
}

}  // namespace

std::u16string Utf8ToWide(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
    for (std::size_t i = 0; i < utf8.size();) {
        std::uint32_t c = 0;
        i += DecodeUtf8Sequence(in, utf8.size(), i, c);
        AppendCodePoint(out, c);
    }
    return out;
}

void Utf8Check::Feed(std::string_view piece) {
    const auto* in = reinterpret_cast<const unsigned char*>(piece.data());
    const std::size_t n = piece.size();
    for (std::size_t i = 0; i < n && !failed_;) {
        const unsigned char b = in[i++];
        if (need_ > 0) {
            failed_ = b < low_ || b > high_;
            --need_;
            low_ = 0x80;
            high_ = 0xBF;
            continue;
        }
        if (b < 0x80) {
            // The ASCII runs of a list (codes, quotes, commas) eight at a time.
            std::uint64_t eight;
            while (i + 8 <= n &&
                   (std::memcpy(&eight, in + i, 8), eight & 0x8080808080808080ULL) == 0) {
                i += 8;
            }
            continue;
        }
        beyondAscii_ = true;
        if (b >= 0xC2 && b <= 0xDF) {
            need_ = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need_ = 2;
            low_ = b == 0xE0 ? 0xA0 : 0x80;   // shorter forms
            high_ = b == 0xED ? 0x9F : 0xBF;  // surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            need_ = 3;
            low_ = b == 0xF0 ? 0x90 : 0x80;   // shorter forms
            high_ = b == 0xF4 ? 0x8F : 0xBF;  // beyond U+10FFFF
        } else {
            failed_ = true;
        }
    }
}

void Utf8ToAnsi::Feed(std::string_view piece, AnsiString& out) {
    pending_ += piece;
    // Where the last sequence starts, when the piece ends before it does.
    std::size_t whole = pending_.size();
    for (std::size_t back = 1; back <= 4 && back <= pending_.size(); ++back) {
        const auto b = static_cast<unsigned char>(pending_[pending_.size() - back]);
        if ((b & 0xC0) == 0x80) {
            continue;  // a continuation byte: its lead is further back
        }
        std::uint32_t bits = 0;
        if (static_cast<std::size_t>(Utf8SequenceLength(b, bits)) > back) {
            whole = pending_.size() - back;
        }
        break;
    }
    wide_ = Utf8ToWide(std::string_view(pending_).substr(0, whole));
    AppendWideAsAnsi(wide_, out);
    pending_.erase(0, whole);
}

void Utf8ToAnsi::Finish(AnsiString& out) {
    AppendWideAsAnsi(Utf8ToWide(pending_), out);
    pending_.clear();
}
