/*
 * These tests check conversion between code page 932 bytes, UTF-16 and UTF-8. The built-in tables
 * are compared, entry by entry, with the mapping iconv reports at run time. Other tests cover
 * Japanese text round trips, the characters that differ under Microsoft's mapping, and U+FFFD for
 * bytes that cannot be decoded. They also cover "?" for characters outside the code page, and byte
 * comparison that treats bytes as unsigned.
 */
#include <gtest/gtest.h>

#include "platform/AnsiString.h"
#include "platform/Cp932Iconv.h"

namespace {

TEST(AnsiString, BuiltInTablesAreWhatIconvSaysAtRunTime) {
    // The tables were generated from iconv when the program was built; a
    // machine whose iconv maps otherwise would see other conversions.
    const Cp932Mapping iconv = MapFromIconv();
    // Holds at most 10 names of mismatching entries, so a wholesale difference still gives a short
    // message. The final EXPECT_EQ against an empty vector prints them.
    std::vector<std::string> differences;
    auto check = [&](const std::string& what, const auto& got, const auto& expected) {
        if (got != expected && differences.size() < 10) {
            differences.push_back(what);
        }
    };
    // An unmapped entry is expected to decode to U+FFFD, the character AnsiToWide gives for
    // undecodable bytes.
    auto decoded = [](std::uint16_t c) {
        return std::u16string(1, c == Cp932Mapping::kUnmapped ? u'\uFFFD' : char16_t(c));
    };
    for (unsigned b = 0; b < 256; ++b) {
        if (!Cp932Mapping::IsLeadByte(b)) {
            check("byte " + std::to_string(b), AnsiToWide(std::string(1, char(b))),
                  decoded(iconv.single[b]));
        }
        // Runs only when b is a lead byte, and then tries every trail byte the mapping accepts.
        for (unsigned trail = 0; Cp932Mapping::IsLeadByte(b) && trail < 256; ++trail) {
            if (Cp932Mapping::IsTrailByte(trail)) {
                check("pair " + std::to_string(b << 8 | trail),
                      AnsiToWide(std::string{char(b), char(trail)}), decoded(iconv.pair[b][trail]));
            }
        }
    }
    // Surrogate units are skipped, because a lone one is no character. Their conversion is checked
    // on its own in the test for characters outside the code page.
    for (unsigned c = 0; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        const std::uint16_t code = iconv.encode[c];
        // An encoded value below 0x100 is one byte. A larger one is two bytes, high byte first. An
        // unmapped value becomes "?".
        const std::string expected = code == Cp932Mapping::kUnmapped ? "?"
                                     : code < 0x100                  ? std::string(1, char(code))
                                                    : std::string{char(code >> 8), char(code)};
        check("unit " + std::to_string(c), WideToAnsi(std::u16string(1, char16_t(c))), expected);
    }
    EXPECT_EQ(differences, std::vector<std::string>{});
}

TEST(AnsiString, RoundTripsJapaneseThroughCodePage932) {
    const std::u16string text = u"北海道札幌市中央区（次のビルを除く）ｶﾅ〒0600000";
    const AnsiString ansi = WideToAnsi(text);
    EXPECT_EQ(ansi.substr(0, 2), "\x96\x6B");  // 北 in code page 932
    EXPECT_EQ(AnsiToWide(ansi), text);
}

TEST(AnsiString, UsesMicrosoftMappingForBackslashTildeAndExtensions) {
    EXPECT_EQ(AnsiToWide("\x5C\x7E"), u"\\~");
    EXPECT_EQ(AnsiToWide("\x87\x40"), u"①");  // NEC row 13
    EXPECT_EQ(AnsiToWide("\x81\x5F"), u"＼");
    EXPECT_EQ(WideToAnsi(u"①"), "\x87\x40");
}

// Each bad byte or pair yields one U+FFFD, and decoding resumes after it. A lead byte never
// swallows a following line break, and an embedded NUL passes through.
TEST(AnsiString, InvalidBytesDecodeToReplacementAndDecodingGoesOn) {
    struct Case {
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"a\x80z", u"a\uFFFDz"},    // byte the code page does not map
        {"a\x81", u"a\uFFFD"},      // lead byte cut off by the end
        {"\x81\nb", u"\uFFFD\nb"},  // lead byte before a line break keeps the break
        {"\x85\x40x", u"\uFFFDx"},  // unmapped pair is one character
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AnsiToWide(c.bytes), c.text) << testing::PrintToString(c.bytes);
    }
}

TEST(AnsiString, CharactersOutsideCodePageBecomeOneQuestionMarkEach) {
    EXPECT_EQ(WideToAnsi(u"a😀b"), "a?b");     // surrogate pair
    EXPECT_EQ(WideToAnsi(u"\xD800x"), "?x");  // lone surrogate
    EXPECT_EQ(WideToAnsi(u"é"), "?");
}

// Bytes compare as unsigned values, and a string that is a prefix of another sorts first, so the
// empty string is below any other.
TEST(AnsiString, OrdersBytesAsUnsignedWithShorterPrefixFirst) {
    EXPECT_LT(CompareAnsi("0600000", "0600001"), 0);
    EXPECT_LT(CompareAnsi("\x7F", "\x80"), 0);  // signed char would say otherwise
    EXPECT_LT(CompareAnsi("060", "0600000"), 0);
    EXPECT_EQ(CompareAnsi("abc", "abc"), 0);
    EXPECT_GT(CompareAnsi("b", ""), 0);
    EXPECT_LT(CompareAnsi("", "0"), 0);
}

// A surrogate pair survives the UTF-8 round trip. A sequence cut short gives one U+FFFD, while an
// encoded surrogate gives one for each of its three bytes.
TEST(AnsiString, Utf8ConversionsKeepEveryCharacterAndRejectBrokenSequences) {
    const std::u16string text = u"ヌピカ😀";
    EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
    EXPECT_EQ(Utf8ToWide("a\xC3"), u"a\uFFFD");
    EXPECT_EQ(Utf8ToWide("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
}

}  // namespace
