// Code page 932 in both directions.
//
// What holds, for any bytes x with D = decoding and E = encoding:
// - D never fails, gives at most one unit a byte and never a surrogate;
// - the bytes below 0x40 (line breaks, comma, quote, blanks, digits) are never
//   a trail byte, so D keeps every one of them, in order: a broken double-byte
//   character cannot swallow a field or line boundary;
// - D(E(D(x))) is D(x) with each U+FFFD (an undecodable byte or pair) as "?";
//   so for valid 932 the decoded text survives encoding exactly. The bytes need
//   not: 932 codes some characters twice (NEC and IBM extensions), and E picks
//   one code for each. RoundTripsUnchanged(x) says whether E(D(x)) is x.
// For any UTF-16 text w:
// - E never fails, gives at most two bytes a unit and exactly one character a
//   code point (a surrogate pair becomes one "?");
// - E(w) is valid 932 in its chosen form: E(D(E(w))) == E(w). D(E(w)) is not
//   always w: besides "?", E maps a few characters one way onto look-alikes
//   (U+00A5 onto the backslash byte, U+2212 onto the full-width minus).
// The conversions into a caller's buffer must give the same as the plain ones
// whatever the buffer held.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "platform/AnsiString.h"

namespace {

std::size_t CodePoints(std::u16string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i, ++count) {
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() &&
            text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;
        }
    }
    return count;
}

void CheckDecoding(std::string_view bytes) {
    const std::u16string text = AnsiToWide(bytes);
    FUZZ_CHECK(text.size() <= bytes.size());
    FUZZ_CHECK(std::none_of(text.begin(), text.end(),
                            [](char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }));

    std::string lowBytes;
    std::copy_if(bytes.begin(), bytes.end(), std::back_inserter(lowBytes),
                 [](char b) { return static_cast<unsigned char>(b) < 0x40; });
    std::string lowUnits;
    for (char16_t c : text) {
        if (c < 0x40) {
            lowUnits.push_back(static_cast<char>(c));
        }
    }
    FUZZ_CHECK(lowUnits == lowBytes);

    const AnsiString encoded = WideToAnsi(text);
    std::u16string expected = text;
    std::replace(expected.begin(), expected.end(), u'\uFFFD', u'?');
    FUZZ_CHECK(AnsiToWide(encoded) == expected);
    // Exactly the bytes that survive the round trip may be kept as bytes.
    FUZZ_CHECK(RoundTripsUnchanged(bytes) == (encoded == bytes));

    static std::u16string reused = u"left over from an earlier call";
    AnsiToWideInto(bytes, reused);
    FUZZ_CHECK(reused == text);
}

void CheckEncoding(std::u16string_view text) {
    const AnsiString encoded = WideToAnsi(text);
    FUZZ_CHECK(encoded.size() <= 2 * text.size());
    const std::u16string decoded = AnsiToWide(encoded);
    FUZZ_CHECK(decoded.size() == CodePoints(text));
    FUZZ_CHECK(decoded.find(u'\uFFFD') == std::u16string::npos);
    FUZZ_CHECK(WideToAnsi(decoded) == encoded);

    static AnsiString reused = "left over from an earlier call";
    WideToAnsiInto(text, reused);
    FUZZ_CHECK(reused == encoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz_support::Bytes(data, size);
    CheckDecoding(bytes);
    CheckEncoding(fuzz_support::Utf16Units(bytes));
    return 0;
}
