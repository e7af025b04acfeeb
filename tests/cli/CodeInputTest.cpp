// How the companion reads a written code and shows a line it cannot use.
#include <gtest/gtest.h>

#include "cli/CodeInput.h"
#include "support/TestSupport.h"

namespace {

TEST(CodeInput, BytesTheCodingCannotReadMakeTheLineUnreadable) {
    using testing_support::A;
    EXPECT_EQ(DecodeInputLine("452-0961", TextCoding::Utf8), u"452-0961");
    EXPECT_EQ(DecodeInputLine("〒452", TextCoding::Utf8), u"〒452");
    EXPECT_EQ(DecodeInputLine("\xEF\xBF\xBD", TextCoding::Utf8), u"\uFFFD");  // written as such
    EXPECT_FALSE(DecodeInputLine("452\xFF", TextCoding::Utf8));
    EXPECT_FALSE(DecodeInputLine("\xE3\x80", TextCoding::Utf8));  // cut short
    EXPECT_FALSE(DecodeInputLine("\xC0\xB0", TextCoding::Utf8));  // over-long
    EXPECT_EQ(DecodeInputLine(A("〒４５２"), TextCoding::Cp932), u"〒４５２");
    EXPECT_FALSE(DecodeInputLine("452\x81", TextCoding::Cp932));  // lead byte alone
    EXPECT_FALSE(DecodeInputLine("\xA0", TextCoding::Cp932));     // no character
    // The same bytes may be fine in one coding and not in the other.
    EXPECT_FALSE(DecodeInputLine(A("〒"), TextCoding::Utf8));
}

TEST(CodeInput, LinesAreShownWithoutControlsOrUnreadableBytes) {
    using testing_support::A;
    EXPECT_EQ(PrintableLine("〒452-0961", TextCoding::Utf8), "〒452-0961");
    EXPECT_EQ(PrintableLine("45\xFF\x1B[2J", TextCoding::Utf8), "45\\xFF\\x1B[2J");
    EXPECT_EQ(PrintableLine("a\xC2\x9B"
                            "b",
                            TextCoding::Utf8),
              "a\\xC2\\x9Bb");  // C1 control
    EXPECT_EQ(PrintableLine("a\tb\x7F", TextCoding::Utf8), "a\\x09b\\x7F");
    EXPECT_EQ(PrintableLine(A("住所") + "\x81", TextCoding::Cp932), "住所\\x81");
    EXPECT_EQ(PrintableLine(A("ｶﾅ"), TextCoding::Cp932), "ｶﾅ");
}

}  // namespace
