// nupika-lookup --find: one line out for each line in, whatever the line, as
// columns or JSON; and the real executable in a shell pipeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CompanionRun.h"
#include "cli/LookupCommand.h"
#include "support/AddressSample.h"
#include "support/TestSupport.h"

namespace {

using testing_support::A;
using testing_support::AddressSampleLines;
using testing_support::ListLine;
using testing_support::Outcome;
using testing_support::PipedText;
using testing_support::RunFolder;
namespace fs = std::filesystem;

// Each test gets a fresh run folder with the sample list written as its list, and runs the
// companion in this process through RunCompanion, so output and errors come back as strings and no
// executable is started.
class FindCommand : public testing::Test {
  protected:
    void SetUp() override { run_.WriteList(AddressSampleLines()); }

    // Input defaults to empty: the PipedText then gives End at the first read, so a run that reads
    // standard input sees a pipe already closed.
    static Outcome Run(const std::vector<std::string>& args, const std::string& input = {}) {
        PipedText in(input);
        return testing_support::RunCompanion(args, in);
    }

    RunFolder run_;
};

TEST_F(FindCommand, EachAddressGivesItsCodeAddressAndKind) {
    // Both addresses come as arguments, so standard input is never read; the kind column ("note",
    // "one") comes after the code and address.
    const Outcome o = Run({"--find", "札幌市中央区北１条西２０丁目１－２", "府中市宮西町"});
    EXPECT_EQ(o.status, kAllFound);
    EXPECT_EQ(o.out,
              "0640821\t北海道札幌市中央区北一条西（２０～２８丁目）\tnote\n"
              "1830001\t東京都府中市宮西町\tone\n");
    EXPECT_EQ(o.err, "");
    // A run of addresses leaves the cache folder alone.
    EXPECT_FALSE(fs::exists(run_.Cache()));
}

TEST_F(FindCommand, CandidatesListEveryCodeAndLeaveTheStatusAtOne) {
    // The first address has two codes, and its line lists the first as the code and then every
    // candidate; the second falls back to the city-wide line with kind "city".
    const Outcome o = Run({"--find", "府中市本町", "札幌市中央区知らない町"});
    EXPECT_EQ(o.status, kSomeNotFound);
    EXPECT_EQ(o.out,
              "1830002\t東京都府中市本町\tcandidates\t1830002\t7260001\n"
              "0600000\t北海道札幌市中央区以下に掲載がない場合\tcity\n");
    // The city answer alone leaves the status at zero, so the status of one above comes from the
    // candidates line.
    EXPECT_EQ(Run({"--find", "札幌市中央区知らない町"}).status, kAllFound);
}

// Eight lines, ended by CRLF, LF, a lone CR, and nothing at all for the last; the blank line and
// "どこでもない" give "none" quietly, while the NUL line (5), the 0xFF line (6) and the 5000-byte line
// (7) each also get a message.
TEST_F(FindCommand, EveryLineInGivesOneLineOutInItsPlace) {
    // Empty and blank lines, a line of NUL bytes, bytes that are no UTF-8, a
    // line far too long, every kind of line end: each gets its line.
    const std::string input =
        "札幌市中央区旭ケ丘\r\n"
        "\n"
        "   \r"
        "どこでもない\n" +
        std::string("東京都\0港区", sizeof("東京都\0港区") - 1) + "\n" + "札幌\xFF市\n" +
        std::string(5000, 'x') + "\n" + "港区虎ノ門";
    const Outcome o = Run({"--find"}, input);
    EXPECT_EQ(o.status, kSomeNotFound);
    EXPECT_EQ(o.out,
              "0640941\t北海道札幌市中央区旭ケ丘\tone\n"
              "\t\tnone\n"
              "\t\tnone\n"
              "\t\tnone\n"
              "\t\tnone\n"
              "\t\tnone\n"
              "\t\tnone\n"
              "1050001\t東京都港区虎ノ門\tone\n");
    // The long line is shown by its first 64 bytes, and the rest is counted: 5000 - 64 = 4936
    // bytes left out.
    EXPECT_EQ(o.err,
              "nupika-lookup: 5 行目: 「東京都\\x00港区」は住所として読めません（NUL "
              "バイトがあります）\n"
              "nupika-lookup: 6 行目: UTF-8 として読めないバイトがあります: 札幌\\xFF市\n"
              "nupika-lookup: 7 行目: 「" +
                  std::string(64, 'x') + "」のあとの " + std::to_string(5000 - 64) +
                  " バイトを省きました。長すぎる行は住所として読みません\n");
    // Empty lines alone are no address not found.
    EXPECT_EQ(Run({"--find"}, "\n\n札幌市中央区旭ケ丘\n").status, kAllFound);
}

TEST_F(FindCommand, ArgumentsAndStandardInputWhereTheDashStands) {
    // The dash stands for standard input: its lines are answered between the two arguments, in the
    // order given.
    const Outcome o = Run({"--find", "港区虎ノ門", "-", "府中市宮西町"}, "札幌市中央区旭ケ丘\n");
    EXPECT_EQ(o.out,
              "1050001\t東京都港区虎ノ門\tone\n"
              "0640941\t北海道札幌市中央区旭ケ丘\tone\n"
              "1830001\t東京都府中市宮西町\tone\n");
}

TEST_F(FindCommand, JsonObjectsWithEveryCandidateAndTheirTextsEscaped) {
    const Outcome o =
        Run({"--find", "--json"}, "府中市本町\n\"\\\ttab\x01\n札幌\xFF市\n札幌市中央区旭ケ丘\n");
    EXPECT_EQ(o.status, kSomeNotFound);
    const std::string expected =
        "{\"input\": \"府中市本町\", \"code\": \"1830002\", \"address\": \"東京都府中市本町\", "
        "\"kind\": \"candidates\", \"candidates\": [{\"code\": \"1830002\", \"address\": "
        "\"東京都府中市本町\"}, {\"code\": \"7260001\", \"address\": \"広島県府中市本町\"}]}\n"
        "{\"input\": \"\\\"\\\\\\ttab\\u0001\", \"code\": \"\", \"address\": \"\", \"kind\": "
        "\"none\", \"candidates\": []}\n"
        "{\"input\": \"札幌\uFFFD市\", \"code\": \"\", \"address\": \"\", \"kind\": \"none\", "
        "\"candidates\": []}\n"
        "{\"input\": \"札幌市中央区旭ケ丘\", \"code\": \"0640941\", \"address\": "
        "\"北海道札幌市中央区旭ケ丘\", \"kind\": \"one\", \"candidates\": [{\"code\": "
        "\"0640941\", \"address\": \"北海道札幌市中央区旭ケ丘\"}]}\n";
    EXPECT_EQ(o.out, expected);
}

TEST_F(FindCommand, CodePage932InAndOut) {
    const Outcome o = Run({"--find", "--encoding", "cp932"},
                          A("札幌市中央区旭ケ丘") + "\r\n\x81\r\n" + A("港区虎ノ門") + "\r\n");
    EXPECT_EQ(o.status, kSomeNotFound);
    EXPECT_EQ(o.out, "0640941\t" + A("北海道札幌市中央区旭ケ丘") +
                         "\tone\r\n\t\tnone\r\n1050001\t" + A("東京都港区虎ノ門") + "\tone\r\n");
    EXPECT_EQ(o.err, "nupika-lookup: 2 行目: CP932 として読めないバイトがあります: \\x81\n");
    // JSON for Windows programs: ASCII alone, what is beyond as \u escapes.
    const Outcome json = Run({"--find", "--json", "--encoding", "sjis"}, A("港区虎ノ門") + "\n");
    EXPECT_EQ(
        json.out,
        "{\"input\": \"\\u6e2f\\u533a\\u864e\\u30ce\\u9580\", \"code\": \"1050001\", "
        "\"address\": \"\\u6771\\u4eac\\u90fd\\u6e2f\\u533a\\u864e\\u30ce\\u9580\", \"kind\": "
        "\"one\", \"candidates\": [{\"code\": \"1050001\", \"address\": "
        "\"\\u6771\\u4eac\\u90fd\\u6e2f\\u533a\\u864e\\u30ce\\u9580\"}]}\r\n");
}

TEST_F(FindCommand, UsageAndDataErrorsEndWithStatusTwo) {
    // --json without --find, and --find with --address, are usage errors that end with status two.
    const Outcome json = Run({"--json", "港区虎ノ門"});
    EXPECT_EQ(json.status, kUsageOrDataError);
    EXPECT_NE(json.err.find("--json は --find と一緒に使います"), std::string::npos);
    EXPECT_EQ(Run({"--find", "--address", "a", "b", "c"}).status, kUsageOrDataError);

    run_.WriteList({});
    const Outcome empty = Run({"--find", "港区虎ノ門"});
    EXPECT_EQ(empty.status, kUsageOrDataError);
    EXPECT_NE(empty.err.find("データが1件もありません"), std::string::npos) << empty.err;
    EXPECT_EQ(empty.out, "");

    // The second line has only two fields; the message names the file and the line.
    run_.WriteList({ListLine("0640941", "北海道", "札幌市中央区", "旭ケ丘"), "01101,\"060  \""});
    const Outcome shortLine = Run({"--find", "港区虎ノ門"});
    EXPECT_EQ(shortLine.status, kUsageOrDataError);
    EXPECT_NE(shortLine.err.find("KEN_ALL.CSV の 2 行目"), std::string::npos) << shortLine.err;

    fs::remove(run_.Data() / "KEN_ALL.CSV");
    EXPECT_EQ(Run({"--find", "港区虎ノ門"}).status, kUsageOrDataError);
    // No data error makes the cache folder.
    EXPECT_FALSE(fs::exists(run_.Cache()));
}

TEST_F(FindCommand, HelpTellsOfFindAndJson) {
    const Outcome o = Run({"--help"});
    EXPECT_NE(o.out.find("--find"), std::string::npos);
    EXPECT_NE(o.out.find("--json"), std::string::npos);
}

// The real executable as the README shows it: a column of a spreadsheet cut
// out, turned into codes, and pasted beside it; and JSON that a strict parser
// takes line by line.
class FindProcess : public testing::Test {
  protected:
    // The executable is copied into the run folder, beside the data folder that holds the list.
    void SetUp() override {
        run_.WriteList(AddressSampleLines());
        fs::copy_file(NUPIKA_LOOKUP, run_.Root() / "nupika-lookup");
    }

    // Runs a shell command line in the run folder; its standard output.
    std::string Shell(const std::string& command, int& status) const {
        const fs::path out = run_.Root() / "out.txt";
        const std::string line =
            "cd '" + run_.Root().string() + "' && { " + command + "; } > '" + out.string() + "'";
        status = std::system(line.c_str());
        return testing_support::ReadFile(out);
    }

    RunFolder run_;
};

TEST_F(FindProcess, CutFindPasteKeepsEveryRowBesideItsCode) {
    testing_support::WriteFile(run_.Root() / "customers.csv",
                               "1,札幌市中央区北１条西２０丁目１－２,a\n"
                               "2,,b\n"
                               "3,府中市本町,c\n"
                               "4,東京都港区虎ノ門１－２－３ 見本ビル,d\n");
    int status = 0;
    // One line out for each row, empty field included, keeps paste in step with the CSV; cut -f1,3
    // keeps the code and the kind, so row 2 gets "\tnone".
    const std::string joined = Shell(
        "cut -d, -f2 customers.csv | ./nupika-lookup --find -q | cut -f1,3 | paste -d, "
        "customers.csv -",
        status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(joined,
              "1,札幌市中央区北１条西２０丁目１－２,a,0640821\tnote\n"
              "2,,b,\tnone\n"
              "3,府中市本町,c,1830002\tcandidates\n"
              "4,東京都港区虎ノ門１－２－３ 見本ビル,d,1050001\tone\n");
}

TEST_F(FindProcess, JsonLinesAreValidJsonToAStrictParser) {
    // Seven lines: two addresses, an empty line, quotes, backslash and controls, bytes that are no
    // UTF-8, a NUL, and a line of 3000 bytes.
    std::string input = "札幌市中央区旭ケ丘\n府中市本町\n\n\"quoted\" \\ back\x01\x1f\n\xff\xfe\n";
    input += std::string("a\0b", 3) + "\n" + std::string(3000, 'y') + "\n";
    testing_support::WriteFile(run_.Root() / "in.txt", input);
    int status = 0;
    // The Python script decodes each line as UTF-8, parses it as JSON, checks it has exactly the
    // five keys, and prints how many lines it read; a failed check makes python3 end nonzero, so
    // the status shows it.
    const std::string checked = Shell(
        "./nupika-lookup --find --json -q < in.txt 2>/dev/null | python3 -c 'import json, sys\n"
        "n = 0\n"
        "for line in sys.stdin.buffer:\n"
        "    o = json.loads(line.decode(\"utf-8\"))\n"
        "    assert set(o) == {\"input\", \"code\", \"address\", \"kind\", \"candidates\"}\n"
        "    n += 1\n"
        "print(n)'",
        status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(checked, "7\n");
    const std::string lines =
        Shell("./nupika-lookup --find -q < in.txt 2>/dev/null | wc -l", status);
    EXPECT_EQ(lines, "7\n");
    EXPECT_FALSE(fs::exists(run_.Cache()));
}

}  // namespace
