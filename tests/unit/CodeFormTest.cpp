// How a written or pasted postal code is read.
#include <gtest/gtest.h>

#include "platform/AnsiString.h"
#include "postal/CodeForm.h"

namespace {

struct CodeCase {
    std::u16string written;
    const char* code;  // nullptr: no code
};

// Runs each case through the given reader, naming the written text in UTF-8 when a check fails.
void ExpectCodes(const std::vector<CodeCase>& cases,
                 std::optional<std::string> (*read)(std::u16string_view)) {
    for (const auto& c : cases) {
        const auto code = read(c.written);
        if (c.code == nullptr) {
            EXPECT_FALSE(code) << WideToUtf8(c.written);
        } else {
            // value_or turns a missing code into a plain mismatch instead of value() throwing
            // bad_optional_access.
            EXPECT_EQ(code.value_or("(none)"), c.code) << WideToUtf8(c.written);
        }
    }
}

// NormalizeCode accepts full-width digits, one hyphen-like mark after the third digit, a leading 〒
// and surrounding blanks, including the ideographic space; a blank inside the code, a mark
// elsewhere or a trailing 〒 gives no code.
TEST(CodeForm, WrittenCodesAndWhatTheyStandFor) {
    ExpectCodes(
        {
            {u"4520961", "4520961"},
            {u"0000000", "0000000"},
            {u"452-0961", "4520961"},
            {u"452－0961", "4520961"},
            {u"452ー0961", "4520961"},
            {u"４５２０９６１", "4520961"},
            {u"４５２-０９６１", "4520961"},
            {u"〒452-0961", "4520961"},
            {u"〒 4520961", "4520961"},
            {u"  4520961\t", "4520961"},
            {u"\u30004520961\u3000", "4520961"},
            {u"", nullptr},
            {u"452096", nullptr},
            {u"45209612", nullptr},
            {u"4520-961", nullptr},
            {u"452--0961", nullptr},
            {u"-4520961", nullptr},
            {u"452 0961", nullptr},
            {u"452096a", nullptr},
            {u"〒", nullptr},
            {u"4520961〒", nullptr},
            {u"٤٥٢٠٩٦١", nullptr},    // digits of another script are no code here
            {u"4520961\n", nullptr},  // a line never holds its own break
        },
        NormalizeCode);
}

// NormalizePastedCode also sets aside line breaks around the code, but text beside it or a break
// inside it still gives no code.
TEST(CodeForm, PastedTextsAreCodesWithLineBreaksAroundThemSetAside) {
    ExpectCodes(
        {
            {u"452-0961", "4520961"},
            {u"〒452-0961", "4520961"},
            {u" 4520961 ", "4520961"},
            {u"４５２０９６１", "4520961"},
            {u"4520961\n", "4520961"},
            {u"\r\n 〒452-0961\t\r\n", "4520961"},
            {u"4520961\n0600000", nullptr},  // two codes are no one code
            {u"452\n0961", nullptr},
            {u"452-096", nullptr},
            {u"〒452-0961 愛知県", nullptr},
            {u"\n", nullptr},
        },
        NormalizePastedCode);
}

}  // namespace
