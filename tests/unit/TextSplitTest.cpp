#include "platform/TextSplit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace text_split;

namespace {

// Plain one-byte-at-a-time forms of the eight-byte scans.
const char* PlainQuote(const char* p, const char* end) {
    while (p < end && *p != '"') {
        ++p;
    }
    return p;
}
const char* PlainFieldEnd(const char* p, const char* end) {
    while (p < end && !IsBlank(*p) && *p != ',') {
        ++p;
    }
    return p;
}

}  // namespace

// A byte at every place of a word and across word bounds, from every start
// offset: the scans must find what a plain search finds, and stop at nothing
// else (a NUL is marked by the word test but passed).
TEST(TextSplit, EightByteScansFindWhatAPlainSearchFinds) {
    const std::string bytes = {'"',    ',',    ' ',    '\t',   '\x01', '\x20', '\0',
                               '\x21', '\x7f', '\x80', '\x81', '\xff', 'a'};
    for (const char byte : bytes) {
        for (std::size_t length = 0; length <= 24; ++length) {
            for (std::size_t at = 0; at <= length; ++at) {
                std::string text(length, 'a');
                if (at < length) {
                    text[at] = byte;
                }
                for (std::size_t from = 0; from <= std::min<std::size_t>(length, 8); ++from) {
                    const char* const p = text.data() + from;
                    const char* const end = text.data() + text.size();
                    ASSERT_EQ(FindQuote(p, end), PlainQuote(p, end))
                        << int(byte) << " at " << at << " of " << length << " from " << from;
                    ASSERT_EQ(FindPlainEnd(p, end), PlainFieldEnd(p, end))
                        << int(byte) << " at " << at << " of " << length << " from " << from;
                }
            }
        }
    }
    // A NUL in the same word as the comma that ends the field.
    const std::string line("ab\0cd,ef\0\0\0\0\0\0\0\0x ", 18);
    const char* const end = line.data() + line.size();
    EXPECT_EQ(FindPlainEnd(line.data(), end) - line.data(), 5);
    EXPECT_EQ(FindPlainEnd(line.data() + 6, end) - line.data(), 17);
}

// A text that goes on (`more`) keeps back its unfinished last line and a CR
// that an LF may follow; the rest is split as the whole text would be.
TEST(TextSplit, LineSplitOfAPieceKeepsBackWhatTheNextPieceMayFinish) {
    const struct {
        std::string text;
        bool more;
        std::vector<std::string> lines;
        std::size_t used;
    } cases[] = {
        {"a\r\nb\rc\nd", false, {"a", "b", "c", "d"}, 8},
        {"a\r\nb\rc\nd", true, {"a", "b", "c"}, 7},
        {"a\r\n\n", false, {"a", ""}, 4},
        {"a\r", true, {}, 0},
        {"a\r", false, {"a"}, 2},
        {"a\rb\r", true, {"a"}, 2},
        {"", true, {}, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines;
        const std::size_t used =
            VisitLines(std::string_view(c.text), c.more,
                       [&](std::string_view line) { lines.emplace_back(line); });
        EXPECT_EQ(lines, c.lines) << c.text << " more " << c.more;
        EXPECT_EQ(used, c.used) << c.text << " more " << c.more;
    }
}

TEST(TextSplit, RestOfALineNotHeldIsPassedThroughItsLineBreak) {
    const struct {
        std::string text;
        bool more;
        std::size_t used;
        bool skipping;
    } cases[] = {
        {"xyz", true, 3, true},  {"xy\r\nz", true, 4, false}, {"xy\nz", true, 3, false},
        {"xy\r", true, 2, true}, {"xy\r", false, 3, false},   {"\rz", true, 1, false},
    };
    for (const auto& c : cases) {
        bool skipping = true;
        EXPECT_EQ(SkipLineRest(c.text, c.more, skipping), c.used) << c.text;
        EXPECT_EQ(skipping, c.skipping) << c.text;
    }
}
