// The command-line companion on small lists: what it prints, what it reports
// and how it ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cli/LookupCommand.h"
#include "support/TestSupport.h"

namespace {

using testing_support::A;
using testing_support::ListLine;
using testing_support::OfficeLine;
using testing_support::RunFolder;
namespace fs = std::filesystem;

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

class LookupCommand : public testing::Test {
  protected:
    void SetUp() override {
        run_.WriteList({
            ListLine("0600000", "北海道", "札幌市中央区", "以下に掲載がない場合"),
            ListLine("0640941", "北海道", "札幌市中央区", "旭ケ丘"),
            ListLine("0600042", "北海道", "札幌市中央区", "大通西（１～１９丁目）"),
            ListLine("0400000", "北海道", "函館市", "以下に掲載がない場合"),
            ListLine("4520961", "愛知県", "清須市", "春日明河原"),
            ListLine("4520961", "愛知県", "清須市", "春日一番割"),
            ListLine("4500002", "愛知県", "名古屋市中村区",
                     "名駅ＪＲセントラルタワーズ（次のビルを除く）"),
        });
    }

    Outcome Run(const std::vector<std::string>& args, const std::string& input = {},
                bool inputIsTerminal = false) {
        std::istringstream in(input);
        std::ostringstream out;
        std::ostringstream err;
        LookupStreams streams{in, out, err};
        streams.inputIsTerminal = inputIsTerminal;
        const int status = RunLookup(args, streams);
        return {status, out.str(), err.str()};
    }

    RunFolder run_;
};

TEST_F(LookupCommand, CodesFromArgumentsGiveEveryAddressAsTheWindowShowsIt) {
    const Outcome o = Run({"4520961", "060-0000", "４５００００２"});
    EXPECT_EQ(o.status, kAllFound);
    EXPECT_EQ(o.out,
              "4520961\t愛知県清須市春日明河原\n"
              "4520961\t愛知県清須市春日一番割\n"
              "0600000\t北海道札幌市中央区（町域不明）\n"
              "4500002\t愛知県名古屋市中村区名駅ＪＲセントラルタワーズ\n");
    EXPECT_EQ(o.err, "");
    EXPECT_FALSE(fs::exists(run_.Cache()));
}

TEST_F(LookupCommand, CodesNotFoundAndLinesThatAreNoCodeAreReportedWithTheirLine) {
    const Outcome o =
        Run({}, "0640941\r\n\r\n   \n9999999\nabc\n\xEF\xBF\xBD\n45\xFF\n〒040-0000\n");
    EXPECT_EQ(o.status, kSomeNotFound);
    EXPECT_EQ(o.out, "0640941\t北海道札幌市中央区旭ケ丘\n0400000\t北海道函館市（町域不明）\n");
    EXPECT_EQ(o.err,
              "nupika-lookup: 4 行目: 9999999: 該当するデータが見つかりませんでした！\n"
              "nupika-lookup: 5 行目: 「abc」は7桁の郵便番号ではありません\n"
              "nupika-lookup: 6 行目: 「\\xEF\\xBF\\xBD」は7桁の郵便番号ではありません\n"
              "nupika-lookup: 7 行目: UTF-8 として読めないバイトがあります: 45\\xFF\n");
}

TEST_F(LookupCommand, SpreadsheetTextWithItsMarkReadsLikePlainText) {
    const Outcome o = Run({},
                          "\xEF\xBB\xBF"
                          "0640941\r\n");
    EXPECT_EQ(o.status, kAllFound);
    EXPECT_EQ(o.out, "0640941\t北海道札幌市中央区旭ケ丘\n");
}

TEST_F(LookupCommand, CodePage932InAndOut) {
    const Outcome o =
        Run({"--encoding", "cp932"}, A("〒０６４−０９４１\r\n") + "\x81\n" + A("住所") + "\n");
    EXPECT_EQ(o.status, kSomeNotFound);
    EXPECT_EQ(o.out, "0640941\t" + A("北海道札幌市中央区旭ケ丘") + "\n");
    EXPECT_EQ(o.err,
              "nupika-lookup: 2 行目: CP932 として読めないバイトがあります: \\x81\n"
              "nupika-lookup: 3 行目: 「住所」は7桁の郵便番号ではありません\n");
    EXPECT_EQ(Run({"--encoding=cp932", "4520961"}).out, "4520961\t" + A("愛知県清須市春日明河原") +
                                                            "\n4520961\t" +
                                                            A("愛知県清須市春日一番割") + "\n");
}

TEST_F(LookupCommand, ManyCodesAreAnsweredAsOneByOne) {
    // Past the first few codes the answers come from the index.
    std::string input;
    std::string expected;
    for (int i = 0; i < 20; ++i) {
        input += "4520961\n0600042\n0000000\n";
        expected +=
            "4520961\t愛知県清須市春日明河原\n4520961\t愛知県清須市春日一番割\n"
            "0600042\t北海道札幌市中央区大通西（１～１９丁目）\n";
    }
    const Outcome o = Run({}, input);
    EXPECT_EQ(o.out, expected);
    EXPECT_EQ(o.status, kSomeNotFound);
}

TEST_F(LookupCommand, OfficeCodesAreAnsweredStraightAndFromTheIndex) {
    run_.WriteOffices({
        OfficeLine("4528799", "見本工業　株式会社", "愛知県", "清須市", "春日", "見本１"),
        OfficeLine("0608799", "架空大学", "北海道", "札幌市中央区", "北一条西", "９"),
        OfficeLine("4528799", "見本工業　株式会社　第二", "愛知県", "清須市", "春日", "見本２"),
    });
    const std::string lines =
        "4528799\t愛知県清須市春日見本１　見本工業　株式会社\n"
        "4528799\t愛知県清須市春日見本２　見本工業　株式会社　第二\n"
        "0608799\t北海道札幌市中央区北一条西９　架空大学\n";
    EXPECT_EQ(Run({"4528799", "060-8799"}).out, lines);
    // Past the first few codes the answers come from the index.
    std::string input;
    std::string expected;
    for (int i = 0; i < 10; ++i) {
        input += "4528799\n0608799\n";
        expected += lines;
    }
    const Outcome o = Run({}, input);
    EXPECT_EQ(o.out, expected);
    EXPECT_EQ(o.status, kAllFound);
}

TEST_F(LookupCommand, AddressGivesTheCodeOfTheWindowsChoice) {
    EXPECT_EQ(Run({"--address", "北海道", "札幌市中央区", "旭ケ丘"}).out, "0640941\n");
    // The town list shows the rewritten phrase, and so it is chosen.
    EXPECT_EQ(Run({"--address", "北海道", "函館市", "以下に登録がない場合"}).out, "0400000\n");
    const struct {
        std::vector<std::string> args;
        std::string err;
    } misses[] = {
        {{"--address", "東京都", "千代田区", "丸の内"}, "都道府県「東京都」は一覧にありません"},
        {{"--address", "北海道", "清須市", "春日明河原"}, "市区町村「清須市」は一覧にありません"},
        {{"--address", "北海道", "函館市", "以下に掲載がない場合"},
         "町域「以下に掲載がない場合」は一覧にありません"},
    };
    for (const auto& miss : misses) {
        const Outcome o = Run(miss.args);
        EXPECT_EQ(o.status, kSomeNotFound);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "nupika-lookup: " + miss.err + "\n");
    }
}

TEST_F(LookupCommand, UsageErrorsEndWithStatusTwoBeforeAnythingIsRead) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--bogus"}, {"--encoding"}, {"--encoding", "latin1"}, {"--address", "北海道"}}) {
        const Outcome o = Run(args);
        EXPECT_EQ(o.status, kUsageOrDataError) << args[0];
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find("nupika-lookup --help"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(run_.Cache()));
    const Outcome help = Run({"--help"});
    EXPECT_EQ(help.status, kAllFound);
    EXPECT_NE(help.out.find("使い方: nupika-lookup"), std::string::npos);
    // After "--" everything is a code.
    EXPECT_EQ(Run({"--", "--help"}).status, kSomeNotFound);
}

TEST_F(LookupCommand, MissingListIsADataErrorWithTheWindowsMessage) {
    fs::remove(run_.Data() / "KEN_ALL.CSV");
    const Outcome o = Run({"4520961"});
    EXPECT_EQ(o.status, kUsageOrDataError);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("nupika-lookup: ファイル「"), std::string::npos);
    EXPECT_NE(o.err.find("KEN_ALL.CSV」を開けません"), std::string::npos);
    EXPECT_NE(o.err.find("例外（EFOpenError）が発生したため、アプリケーションを終了します！"),
              std::string::npos);
}

TEST_F(LookupCommand, CodesTypedAtATerminalAreAnsweredAsTheyCome) {
    // An output that notes how much had reached it whenever it was flushed.
    class Flushes : public std::stringbuf {
      public:
        std::vector<std::string> seen;

      protected:
        int sync() override {
            seen.push_back(str());
            return 0;
        }
    };
    Flushes buffer;
    std::ostream out(&buffer);
    std::istringstream in("0640941\n4500002\n");
    std::ostringstream err;
    LookupStreams streams{in, out, err};
    streams.inputIsTerminal = true;
    EXPECT_EQ(RunLookup({}, streams), kAllFound);
    ASSERT_GE(buffer.seen.size(), 2u);
    EXPECT_EQ(buffer.seen[0], "0640941\t北海道札幌市中央区旭ケ丘\n");
}

TEST_F(LookupCommand, LongRunsFromAPipeShowTheirProgress) {
    std::string input;
    for (int i = 0; i < 5; ++i) {
        input += "0640941\n";
    }
    // A clock that moves on 0.6 s at every look.
    auto clock = std::chrono::steady_clock::time_point();
    auto run = [&](bool inputIsTerminal) {
        std::istringstream in(input);
        std::ostringstream out;
        std::ostringstream err;
        LookupStreams streams{in, out, err};
        streams.inputIsTerminal = inputIsTerminal;
        streams.now = [&] { return clock += std::chrono::milliseconds(600); };
        RunLookup({}, streams);
        return err.str();
    };
    // Shown once a second has passed, then once a second.
    EXPECT_EQ(run(false),
              "nupika-lookup: 2 行を処理しました\n"
              "nupika-lookup: 4 行を処理しました\n"
              "nupika-lookup: 5 行を処理しました（終わり）\n");
    EXPECT_EQ(run(true), "");
}

}  // namespace
