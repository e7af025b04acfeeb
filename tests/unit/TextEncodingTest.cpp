/*
 * Tests the byte-order-mark detection, the writing of text for a save and the reading of UTF-16
 * back. EncodingByMark returns the encoding a mark names and stores the mark's length in its out
 * parameter. EncodeFileText puts that mark before the text. DecodeUtf16, given the bytes after the
 * mark and the byte order, gives the text back, with a lone last byte read as U+FFFD.
 */
#include "platform/TextEncoding.h"

#include <gtest/gtest.h>

TEST(TextEncoding, ByteOrderMarkNamesTheEncodingAndItsLength) {
    const struct {
        std::string bytes;
        TextEncoding encoding;
        std::size_t markLength;
    } cases[] = {
        {"\xEF\xBB\xBFx", TextEncoding::Utf8, 3}, {"\xFF\xFEx", TextEncoding::Utf16LE, 2},
        {"\xFE\xFF", TextEncoding::Utf16BE, 2},   {"\xEF\xBB", TextEncoding::Ansi, 0},
        {"\xFF", TextEncoding::Ansi, 0},          {"", TextEncoding::Ansi, 0},
        {"\x96\x6B", TextEncoding::Ansi, 0},
    };
    for (const auto& c : cases) {
        // Set to a value no case expects, so an unmarked case shows that the length is written as
        // 0 rather than left alone.
        std::size_t markLength = 99;
        EXPECT_EQ(EncodingByMark(c.bytes, markLength), c.encoding) << c.bytes;
        EXPECT_EQ(markLength, c.markLength) << c.bytes;
    }
}

// What the save writes, the load reads back: the mark, then the text.
TEST(TextEncoding, EncodedTextCarriesItsMarkAndDecodesBack) {
    // CJK, ASCII, a CR LF pair and a character outside the BMP, so surrogate pairs must survive
    // both byte orders.
    const std::u16string text = u"北海道,a\r\n\U0001F600";
    for (const TextEncoding encoding : {TextEncoding::Utf16LE, TextEncoding::Utf16BE}) {
        const std::string bytes = EncodeFileText(text, encoding);
        std::size_t markLength = 0;
        EXPECT_EQ(EncodingByMark(bytes, markLength), encoding);
        EXPECT_EQ(DecodeUtf16(std::string_view(bytes).substr(markLength),
                              encoding == TextEncoding::Utf16BE),
                  text);
    }
    EXPECT_EQ(EncodeFileText(u"北a", TextEncoding::Utf8),
              "\xEF\xBB\xBF\xE5\x8C\x97"
              "a");
    // The ANSI form carries no mark.
    EXPECT_EQ(EncodeFileText(u"北a", TextEncoding::Ansi),
              "\x96\x6B"
              "a");
}

TEST(TextEncoding, LoneLastByteOfUtf16IsNoCharacter) {
    // "a\0b" read little-endian: 'a' then 0 give 'a'; the lone 'b' becomes U+FFFD.
    EXPECT_EQ(DecodeUtf16(std::string("a\0b", 3), false), u"a\uFFFD");
    EXPECT_EQ(DecodeUtf16(std::string("\0a\0", 3), true), u"a\uFFFD");
    EXPECT_EQ(DecodeUtf16("", true), u"");
}
