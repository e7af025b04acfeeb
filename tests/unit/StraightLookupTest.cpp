// The code lookup straight from the list against the store's own, on lists
// of every odd kind the store accepts or refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/StraightOutcome.h"
#include "support/TestSupport.h"

namespace {

using straight_outcome::RunWay;
using straight_outcome::Way;
using testing_support::A;
using testing_support::AnsiListLine;
using testing_support::ListLine;
using testing_support::WithRawBytes;

// One named list as the bytes its file would hold; the name goes into the trace so a failing kind
// can be told apart.
struct OddList {
    const char* name;
    std::string bytes;
};

// Passes each line, written as UTF-8 in the source, through A and ends it with `end`, so one
// helper builds CR LF, LF-only and CR-only lists.
std::string Crlf(const std::vector<std::string>& utf8Lines, const std::string& end = "\r\n") {
    std::string bytes;
    for (const std::string& line : utf8Lines) {
        bytes += A(line) + end;
    }
    return bytes;
}

// Keeps the lines as their UTF-8 bytes, each ended by CR LF, for the lists that are meant to reach
// the lookup unconverted.
std::string Utf8(const std::vector<std::string>& utf8Lines) {
    std::string bytes;
    for (const std::string& line : utf8Lines) {
        bytes += line + "\r\n";
    }
    return bytes;
}

// Four lines in two prefectures; the first one's town is the phrase that the offices test shows
// turning into 札幌市（町域不明）.
const std::vector<std::string> kPlain = {
    ListLine("0600001", "北海道", "札幌市", "以下に掲載がない場合"),
    ListLine("0600002", "北海道", "札幌市", "北（次のビルを除く）"),
    ListLine("0600002", "北海道", "札幌市", "南"),
    ListLine("0300000", "青森県", "青森市", "東"),
};

// A prefecture in two runs whose ranges overlap another's: the later run's
// file holds the lookup's records, read once per index line holding the code.
const std::vector<std::string> kRuns = {
    ListLine("0600001", "北海道", "札幌市", "一"), ListLine("0600005", "北海道", "札幌市", "五"),
    ListLine("0300000", "青森県", "青森市", "東"), ListLine("0700000", "青森県", "青森市", "西"),
    ListLine("0600003", "北海道", "函館市", "三"), ListLine("0600005", "北海道", "函館市", "五"),
};

// The cases cover line ends, byte-order marks, bytes that do not round trip through code page 932,
// malformed codes and fields, empty lists and prefecture names no file can carry. Each list must
// come out the same both ways.
std::vector<OddList> OddLists() {
    const std::string longTown(20000, 'x');
    return {
        {"plain", Crlf(kPlain)},
        {"runs", Crlf(kRuns)},
        {"lf", Crlf(kRuns, "\n")},
        {"cr", Crlf(kRuns, "\r")},
        {"mixed", Crlf({kPlain[0]}, "\r") + Crlf({kPlain[1]}, "\n") + Crlf({kPlain[2], kPlain[3]})},
        {"utf8 mark", "\xEF\xBB\xBF" + Utf8(kPlain)},
        {"utf8 unmarked", Utf8(kRuns)},
        {"utf8 beyond 932",
         Utf8({ListLine("0600001", "北海道", "𠮷野市", "以下に掲載がない場合")})},
        {"no round trip",
         WithRawBytes(AnsiListLine("0600001", "北海道", "CITY"), "CITY", "\x81\x20\xFF") +
             WithRawBytes(AnsiListLine("0600002", "北海道", "市", "TOWN"), "TOWN",
                          "\x87\x40以下に掲載がない場合") +
             WithRawBytes(AnsiListLine("0600002", "北海道", "市", "TOWN"), "TOWN", "\xA0")},
        {"odd code", Crlf({ListLine("06 00001", "北海道", "市", "町"),
                           ListLine("0600001\"", "北海道", "市", "町"),
                           ListLine("0600001", "北海道", "市\"", "町")})},
        {"line too long", Crlf({kPlain[0], ListLine("0600002", "北海道", "市", longTown)})},
        {"too few fields", Crlf({kPlain[0], "01101,\"060  \",\"0600002\""})},
        {"empty", ""},
        {"no record", "\r\n"},
        {"refused name", Crlf({kPlain[0], ListLine("0600002", "..", "市", "町")})},
        {"name with a blank", Crlf({kPlain[0], ListLine("0600002", "北 海道", "市", "町")})},
        {"name too long for a file",
         Crlf({kPlain[0], ListLine("0600002", std::string(300, 'x'), "市", "町")})},
    };
}

// Each list is run both ways with the same codes. These include a code with a blank and one with a
// quote, which only the odd-code list holds, and 0650000, which no list holds. The straight way
// must neither fall back nor make a cache, yet give the split's names, answers and message boxes.
TEST(StraightLookup, GivesTheSplitsAnswersAndFailuresWithoutTheCache) {
    const std::vector<AnsiString> codes = {"0600001", "0600002", "0600003",  "0600005",
                                           "0300000", "0650000", "06 00001", "0600001\""};
    for (const OddList& list : OddLists()) {
        SCOPED_TRACE(list.name);
        const auto split = RunWay(list.bytes, codes, Way::Split);
        const auto straight = RunWay(list.bytes, codes, Way::Straight);
        EXPECT_FALSE(straight.fellBack);
        EXPECT_FALSE(straight.cacheMade);
        EXPECT_EQ(straight.outcome.names, split.outcome.names);
        EXPECT_EQ(straight.outcome.answers, split.outcome.answers);
        EXPECT_EQ(straight.outcome.boxes, split.outcome.boxes);
    }
}

// 0600001 lies only in 北海道's earlier run, which the later run's file does not hold, so it finds
// nothing. 0600005 lies in both runs, so its two index lines read 函館市五 twice.
TEST(StraightLookup, ReadsTheLastRunOfAPrefectureOncePerIndexLine) {
    const auto straight = RunWay(Crlf(kRuns), {"0600001", "0600005", "0600003"}, Way::Straight);
    ASSERT_EQ(straight.outcome.answers.size(), 3u);
    EXPECT_EQ(testing_support::U(straight.outcome.answers[0]), "該当なし！");
    EXPECT_EQ(testing_support::U(straight.outcome.answers[1]), "北海道函館市五\r\n北海道函館市五");
}

// The offices' lines of a code come after its national list's addresses, as
// the store's lookup gives them; a short line of the offices' list stops both.
TEST(StraightLookup, GivesTheOfficesLinesAsTheStoreDoes) {
    using testing_support::OfficeLine;
    // 0600001 also has an address in kPlain, while 0608799 appears only in the offices' list.
    const std::string offices =
        Crlf({OfficeLine("0600001", "見本商事", "北海道", "札幌市", "北", "１"),
              OfficeLine("0608799", "架空大学", "北海道", "札幌市", "", "２")});
    const std::vector<AnsiString> codes = {"0600001", "0608799", "0600002"};
    const auto straight = RunWay(Crlf(kPlain), codes, Way::Straight, offices);
    ASSERT_FALSE(straight.fellBack);
    EXPECT_EQ(straight.outcome, RunWay(Crlf(kPlain), codes, Way::Split, offices).outcome);
    ASSERT_EQ(straight.outcome.answers.size(), 3u);
    // For 0600001 the phrase line's address comes first and the office line follows, its address
    // and name joined by an ideographic space.
    EXPECT_EQ(testing_support::U(straight.outcome.answers[0]),
              "北海道札幌市（町域不明）\r\n北海道札幌市北１　見本商事");
    // 0608799 has no address in the national list, so its answer is the office line alone, its
    // empty town leaving the address at 札幌市２.
    EXPECT_EQ(testing_support::U(straight.outcome.answers[1]), "北海道札幌市２　架空大学");

    // A trailing three-field line breaks the offices' list; both ways must still agree, showing
    // exactly one message box.
    const std::string shortLine = offices + A("01101,\"ｶｸｳ\",\"短い\"") + "\r\n";
    const auto broken = RunWay(Crlf(kPlain), codes, Way::Straight, shortLine);
    EXPECT_EQ(broken.outcome, RunWay(Crlf(kPlain), codes, Way::Split, shortLine).outcome);
    ASSERT_EQ(broken.outcome.boxes.size(), 1u);
}

}  // namespace
