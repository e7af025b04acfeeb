// The split takes a list still in its file line by line as code page 932
// bytes, keeping them where decoding and encoding would give them back, and
// any other line (or a decoded list) through UTF-16. Both ways must leave
// the same names, index, records, cache files, boxes and answers.
#include <gtest/gtest.h>

#include "support/SplitOutcome.h"
#include "support/TestSupport.h"

namespace {

using split_outcome::Outcome;
using split_outcome::Path;
using testing_support::A;
using testing_support::AnsiListLine;
using testing_support::ListLine;
using testing_support::U;
using testing_support::WithRawBytes;
using namespace std::string_literals;

void ExpectSameOutcome(const std::string& list) {
    const Outcome bytes = split_outcome::Run(list, Path::AsLoaded);
    const Outcome decoded = split_outcome::Run(list, Path::Decoded);
    EXPECT_EQ(bytes.names, decoded.names);
    EXPECT_EQ(bytes.index, decoded.index);
    EXPECT_EQ(bytes.records, decoded.records);
    EXPECT_EQ(bytes.cache, decoded.cache);
    EXPECT_EQ(bytes.terminated, decoded.terminated);
    EXPECT_EQ(bytes.answers, decoded.answers);
    ASSERT_EQ(bytes.boxes.size(), decoded.boxes.size());
    for (std::size_t i = 0; i < bytes.boxes.size(); ++i) {
        EXPECT_EQ(WideToUtf8(bytes.boxes[i].text), WideToUtf8(decoded.boxes[i].text));
        EXPECT_EQ(bytes.boxes[i].owner, decoded.boxes[i].owner);
        EXPECT_EQ(bytes.boxes[i].caption, decoded.boxes[i].caption);
    }
    // A copy beside the cache's owner keeps the same files in memory: all
    // the same but the folder.
    Outcome owner = bytes;
    owner.cache.clear();
    EXPECT_EQ(split_outcome::Run(list, Path::AsLoaded, split_outcome::Copy::BesideOwner), owner);
}

// A line of 北海道 whose city or town stands for raw bytes.
std::string RawCity(const std::string& bytes, const std::string& code = "0600001") {
    return WithRawBytes(AnsiListLine(code, "北海道", "CITY"), "CITY", bytes);
}
std::string RawTown(const std::string& bytes, const std::string& code = "0600002") {
    return WithRawBytes(AnsiListLine(code, "北海道", "市", "TOWN"), "TOWN", bytes);
}

// A line exactly `length` bytes long before its line break.
std::string LineOfLength(std::size_t length, const std::string& prefecture = "青森県") {
    const std::string shortest = A(ListLine("0300001", prefecture, "市", ""));
    return A(ListLine("0300001", prefecture, "市", std::string(length - shortest.size(), 't')));
}

std::string Repeated(const std::string& text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

struct ListCase {
    const char* what;
    std::string list;
};

TEST(SplitPaths, TrickyLinesGiveTheSameOutcomeEitherWay) {
    const std::string hokkaido = AnsiListLine("0600001", "北海道");
    const std::string aomori = AnsiListLine("0300001", "青森県");
    const std::string unlisted = A("以下に掲載がない場合");
    const std::string bare = A(ListLine("0600001", "北海道", "市", "町"));
    const std::string bare2 = A(ListLine("0300001", "青森県", "市", "町"));
    const ListCase cases[] = {
        {"ordinary lines and the phrase, once and twice",
         hokkaido + RawTown(unlisted) + RawTown("x" + unlisted + unlisted) + aomori},
        {"NEC-selected IBM extension, saved as its IBM code", RawCity("\xED\x40") + aomori},
        {"NEC row 13 twin of a JIS symbol", RawTown("\x87\x90") + aomori},
        {"IBM extension that is its own code", RawTown("\xFA\x40\xFA\x5C")},
        {"single bytes the code page does not map", RawCity("a\x80z\xA0\xFD\xFE\xFF")},
        {"pair the code page does not map", RawTown("\x85\x40")},
        {"lead byte before the closing quote", RawCity("\x81")},
        {"lead byte cut off by the end of the file", hokkaido + bare2 + "\x88"},
        {"phrase bytes starting inside a double-byte character", RawTown("\x81" + unlisted)},
        {"phrase in a town that does not round trip", RawTown("\xED\x40" + unlisted)},
        {"extension in the prefecture's name",
         WithRawBytes(AnsiListLine("0600001", "PREF"), "PREF", "\xED\x40") + hokkaido},
        {"extension in the code", AnsiListLine("\xED\x40", "北海道") + hokkaido},
        {"NUL bytes in the fields", RawCity("a\0b"s) + RawTown("\0"s)},
        {"doubled quotes inside fields", RawCity("a\"\"b\"\"") + RawTown("\"\"")},
        {"quote never closed", hokkaido + A("01101,060,\"0600002,x,x,x,北海道,市,\"町,0\r\n")},
        {"blanks around unquoted fields",
         hokkaido + A(" 01101 ,\t060,0600003 ,x,x,x, 北海道,市 ,町 村\r\n")},
        {"line of eight fields", hokkaido + A("01101,060,0600002,x,x,x,北海道,市\r\n") + aomori},
        {"empty line", hokkaido + "\r\n" + aomori},
        {"CR-only line ends", bare + "\r" + bare2 + "\r"},
        {"LF-only line ends", bare + "\n" + bare2},
        {"mixed line ends and LF CR", bare + "\r\n" + bare2 + "\n\r" + bare + "\r"},
        {"UTF-8 byte-order mark",
         "\xEF\xBB\xBF" + ListLine("0600001", "北海道", "市", "以下に掲載がない場合") + "\r\n"},
        {"UTF-16 byte-order mark",
         "\xFF\xFE"
         "0\0,\0"s},
        {"prefecture that cannot name a file", AnsiListLine("0600001", "a/b") + hokkaido},
        {"empty list", ""},
        // Read a chunk at a time: a CR LF across the first chunk's end.
        {"lines across the reading chunks", LineOfLength(16384) + "\r\n" + LineOfLength(16384) +
                                                "\r\n" + LineOfLength(16384) + "\r\n" +
                                                LineOfLength(16377, "岩手県") + "\r\n" + hokkaido},
        // Lines too long to be list lines, the first one of them a chunk long.
        {"line too long across the reading chunks",
         LineOfLength(65535) + "\r\n" + LineOfLength(200000, "岩手県") + "\n" + hokkaido},
        {"line one character too long", hokkaido + LineOfLength(16385) + "\r" + hokkaido},
        {"lines of double-byte characters, one too long",
         hokkaido + AnsiListLine("0300001", "青森県", "市", Repeated("北", 16300)) +
             AnsiListLine("0300001", "青森県", "市", Repeated("北", 16400))},
        {"UTF-8 list", ListLine("0600001", "北海道", "市", "〜é以下に掲載がない場合") + "\n" +
                           ListLine("0300001", "青森県", "市", "町") + "\r"},
        {"UTF-8 list with a short line", ListLine("0600001", "北海道", "市", "町") + "\r\n,é,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectSameOutcome(c.list);
    }
}

TEST(SplitPaths, RecordsAreSavedAsTheirCharactersEncodeWhateverTheListsBytes) {
    const Outcome outcome = split_outcome::Run(
        RawCity("\xED\x40") + RawTown("\x87\x90\x81") + RawTown(A("ｶﾅ以下に掲載がない場合")),
        Path::AsLoaded);
    // 0xED40 and 0xFA5C are one character, whose code is 0xFA5C; 0x8790 and
    // 0x81E0 are one, whose code is 0x81E0; a lone lead byte is saved as "?".
    EXPECT_EQ(outcome.cache.at("北海道.dat"),
              "0600001,\xFA\x5C,\x92\xAC\r\n0600002,\x8E\x73,\x81\xE0?\r\n0600002," +
                  A("市,ｶﾅ以下に登録がない場合") + "\r\n");
    EXPECT_EQ(outcome.records[0], u"0600001,纊,町");
}

TEST(SplitPaths, RealListGivesTheSameOutcomeEitherWay) {
    REQUIRE_REAL_LIST();
    ExpectSameOutcome(testing_support::ReadFile(testing_support::RealListPath()));
}

}  // namespace
