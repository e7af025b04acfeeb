// The command-line companion on small lists: what it prints, what it reports
// and how it ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "cli/CompanionRun.h"
#include "cli/LookupCommand.h"
#include "support/TestSupport.h"

namespace {

using testing_support::A;
using testing_support::ListLine;
using testing_support::OfficeLine;
using testing_support::Outcome;
using testing_support::PipedText;
using testing_support::RunFolder;
namespace fs = std::filesystem;

// Joins `times` copies of `piece` in order. A count of zero or less gives an empty string. The
// tests use it to build long inputs and the output they expect back.
std::string Repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// Fixture: each test gets its own RunFolder holding a seven-line list. Code 4520961 appears on two
// rows, so one code can answer with two lines. The rows whose town is 以下に掲載がない場合 are printed with
// （町域不明） in place of the town.
class LookupCommand : public testing::Test {
  protected:
    void SetUp() override {
        // Runs before every test body, so the tests that delete the list or the data folder do it
        // after this step.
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

    // Wraps `input` as standard input. The empty default stands for a run with nothing piped in.
    Outcome Run(const std::vector<std::string>& args, const std::string& input = {}) {
        PipedText in(input);
        return Run(args, in);
    }

    // Lets a test hand in its own PipedText with a chosen read size, generated filler or a read
    // failure.
    Outcome Run(const std::vector<std::string>& args, InputSource& in) {
        return testing_support::RunCompanion(args, in);
    }

    // Holds the list files and the cache path. Many tests check that `Cache()` does not exist
    // after a run.
    RunFolder run_;
};

TEST_F(LookupCommand, CodesFromArgumentsGiveEveryAddressAsTheWindowShowsIt) {
    // Covers a plain code, one written with a hyphen and one in full-width digits. All three are
    // read as the same seven digits. Lines come out in argument order, and the two rows of 4520961
    // come out in list order.
    const Outcome o = Run({"4520961", "060-0000", "４５００００２"});
    EXPECT_EQ(o.status, kAllFound);
    EXPECT_EQ(o.out,
              "4520961\t愛知県清須市春日明河原\n"
              "4520961\t愛知県清須市春日一番割\n"
              "0600000\t北海道札幌市中央区（町域不明）\n"
              "4500002\t愛知県名古屋市中村区名駅ＪＲセントラルタワーズ\n");
    EXPECT_EQ(o.err, "");
    // Three codes are answered without leaving a cache folder behind.
    EXPECT_FALSE(fs::exists(run_.Cache()));
}

TEST_F(LookupCommand, CodesNotFoundAndLinesThatAreNoCodeAreReportedWithTheirLine) {
    const Outcome o =
        Run({}, "0640941\r\n\r\n   \n9999999\nabc\n\xEF\xBF\xBD\n45\xFF\n〒040-0000\n");
    // A single code not found makes the status kSomeNotFound, even though other codes were found.
    EXPECT_EQ(o.status, kSomeNotFound);
    EXPECT_EQ(o.out, "0640941\t北海道札幌市中央区旭ケ丘\n0400000\t北海道函館市（町域不明）\n");
    // Bytes in messages are written as backslash-x escapes, whether the line was valid text or
    // not.
    EXPECT_EQ(o.err,
              "nupika-lookup: 4 行目: 9999999: 該当するデータが見つかりませんでした！\n"
              "nupika-lookup: 5 行目: 「abc」は7桁の郵便番号ではありません\n"
              "nupika-lookup: 6 行目: 「\\xEF\\xBF\\xBD」は7桁の郵便番号ではありません\n"
              "nupika-lookup: 7 行目: UTF-8 として読めないバイトがあります: 45\\xFF\n");
}

TEST_F(LookupCommand, SpreadsheetTextWithItsMarkReadsLikePlainText) {
    // The mark at the very start is dropped before the first line is read as a code.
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
    // Lines for Windows programs end in CR LF; messages stay UTF-8 lines.
    EXPECT_EQ(o.out, "0640941\t" + A("北海道札幌市中央区旭ケ丘") + "\r\n");
    EXPECT_EQ(o.err,
              "nupika-lookup: 2 行目: CP932 として読めないバイトがあります: \\x81\n"
              "nupika-lookup: 3 行目: 「住所」は7桁の郵便番号ではありません\n");
    // The expected output for 4520961 in this coding: both rows, each ending in CR LF.
    const std::string both = "4520961\t" + A("愛知県清須市春日明河原") + "\r\n4520961\t" +
                             A("愛知県清須市春日一番割") + "\r\n";
    // Every name of the coding, from a straight walk and from the index.
    for (const char* name : {"cp932", "SJIS", "shift_jis", "Windows-31J"}) {
        EXPECT_EQ(Run({std::string("--encoding=") + name, "4520961"}).out, both) << name;
        EXPECT_EQ(Run({"--encoding", name}, Repeated("4520961\n", 3)).out, Repeated(both, 3))
            << name;
    }
    // Address mode prints only the code, with the same CR LF line end as the chosen coding.
    EXPECT_EQ(Run({"--encoding", "sjis", "--address", "北海道", "札幌市中央区", "旭ケ丘"}).out,
              "0640941\r\n");
}

TEST_F(LookupCommand, AQuotedCodeIsTheCodeInsideTheQuotes) {
    // As a CSV file's cell and Japan Post's own list write a code.
    const std::string found = "4520961\t愛知県清須市春日明河原\n4520961\t愛知県清須市春日一番割\n";
    // `code` is true when the written form must be read as 4520961. Quotes are dropped only when
    // one pair encloses the whole cell. Blanks and tabs outside or inside the quotes are trimmed,
    // and a 〒 inside is allowed. Unmatched, doubled or single quotes, and two cells on one line,
    // are not codes.
    const struct {
        std::string written;
        bool code;
    } cases[] = {
        {"\"452-0961\"", true},       {"\"4520961\"", true},      {" \"452-0961\"\t", true},
        {"\"〒452-0961\"", true},     {"\" 4520961 \"", true},    {"\"4520961", false},
        {"4520961\"", false},         {"\"\"4520961\"\"", false}, {"'4520961'", false},
        {"\"4520961\",\"x\"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        // Each form is tried both as an argument and as an input line ending in CR LF, and both
        // runs must give the same outcome.
        const Outcome argument = Run({c.written});
        const Outcome line = Run({}, c.written + "\r\n");
        for (const Outcome& o : {argument, line}) {
            EXPECT_EQ(o.status, c.code ? kAllFound : kSomeNotFound);
            EXPECT_EQ(o.out, c.code ? found : "");
        }
        // Only the input-line run is checked for the message naming the written form.
        if (!c.code) {
            EXPECT_NE(line.err.find("「" + c.written + "」は7桁の郵便番号ではありません"),
                      std::string::npos)
                << line.err;
        }
    }
    // An empty quoted cell is passed over as an empty one is; many quoted
    // codes are answered from the index alike.
    const Outcome column = Run({}, "\"\"\n" + Repeated("\"452-0961\"\n", 12));
    EXPECT_EQ(column.status, kAllFound);
    EXPECT_EQ(column.err, "");
    EXPECT_EQ(column.out, Repeated(found, 12));
    // As an argument, an empty quoted cell is not skipped the way an empty input line is.
    EXPECT_EQ(Run({"\"\""}).status, kSomeNotFound);  // an argument that is no code
}

TEST_F(LookupCommand, ADashAmongTheCodesReadsStandardInputInItsPlace) {
    // The first "-" reads all of standard input at that place. The second finds it already used up
    // and adds nothing. The reported line number 2 counts lines within standard input, not
    // argument positions.
    const Outcome o = Run({"0640941", "-", "0400000", "-"}, "4500002\nabc\n");
    EXPECT_EQ(o.status, kSomeNotFound);
    EXPECT_EQ(o.out,
              "0640941\t北海道札幌市中央区旭ケ丘\n"
              "4500002\t愛知県名古屋市中村区名駅ＪＲセントラルタワーズ\n"
              "0400000\t北海道函館市（町域不明）\n");
    EXPECT_EQ(o.err, "nupika-lookup: 2 行目: 「abc」は7桁の郵便番号ではありません\n");
    const Outcome alone = Run({"-"}, "0640941\n");
    EXPECT_EQ(alone.status, kAllFound);
    EXPECT_EQ(alone.out, "0640941\t北海道札幌市中央区旭ケ丘\n");
    EXPECT_EQ(alone.err, "");
    // After "--" too: it names no file here, it is standard input.
    EXPECT_EQ(Run({"--", "-"}, "0640941\n").out, alone.out);
    // Four answers in all, and still no cache folder.
    EXPECT_FALSE(fs::exists(run_.Cache()));
}

TEST_F(LookupCommand, VersionIsOneLineOnStandardOutputWithoutTheList) {
    // The list is deleted first, to show that `--version` never opens it.
    fs::remove(run_.Data() / "KEN_ALL.CSV");
    const Outcome o = Run({"--version"});
    EXPECT_EQ(o.status, kAllFound);
    EXPECT_EQ(o.out, std::string("nupika-lookup ") + NUPIKA_VERSION + "\n");
    EXPECT_EQ(o.err, "");
}

TEST_F(LookupCommand, ManyCodesAreAnsweredAsOneByOne) {
    // Past the first few codes the answers come from the index.
    std::string input;
    std::string expected;
    // Sixty lines in all. 0000000 is never found, so the status ends as kSomeNotFound. The answers
    // still keep the input order across the switch to the index.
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
    // Office rows replace the list's role here: 4528799 has two rows and 0608799 has one.
    run_.WriteOffices({
        OfficeLine("4528799", "見本工業　株式会社", "愛知県", "清須市", "春日", "見本１"),
        OfficeLine("0608799", "架空大学", "北海道", "札幌市中央区", "北一条西", "９"),
        OfficeLine("4528799", "見本工業　株式会社　第二", "愛知県", "清須市", "春日", "見本２"),
    });
    // An office line is the address parts joined together, then a full-width space, then the name.
    // Rows sharing a code come out in the order they were written.
    const std::string lines =
        "4528799\t愛知県清須市春日見本１　見本工業　株式会社\n"
        "4528799\t愛知県清須市春日見本２　見本工業　株式会社　第二\n"
        "0608799\t北海道札幌市中央区北一条西９　架空大学\n";
    // Two arguments are few enough to be answered straight; the twenty input lines below go
    // through the index.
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
    // The three parts must match one row exactly; only that row's code is printed.
    EXPECT_EQ(Run({"--address", "北海道", "札幌市中央区", "旭ケ丘"}).out, "0640941\n");
    // The town list shows the rewritten phrase, and so it is chosen.
    EXPECT_EQ(Run({"--address", "北海道", "函館市", "以下に登録がない場合"}).out, "0400000\n");
    // Each miss names the first part that is not in the list: first the prefecture, then the city
    // within that prefecture, then the town. The original phrase 以下に掲載がない場合 is not accepted,
    // because the list shows it rewritten. Control bytes such as ESC and BEL come back as
    // backslash-x escapes.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } misses[] = {
        {{"--address", "東京都", "千代田区", "丸の内"}, "都道府県「東京都」は一覧にありません"},
        {{"--address", "北海道", "清須市", "春日明河原"}, "市区町村「清須市」は一覧にありません"},
        {{"--address", "北海道", "函館市", "以下に掲載がない場合"},
         "町域「以下に掲載がない場合」は一覧にありません"},
        // A terminal is never steered by what an argument holds.
        {{"--address", "北海道", "\x1B]0;x\a札幌市", "旭ケ丘"},
         "市区町村「\\x1B]0;x\\x07札幌市」は一覧にありません"},
    };
    // On a miss nothing goes to standard output and the status is kSomeNotFound.
    for (const auto& miss : misses) {
        const Outcome o = Run(miss.args);
        EXPECT_EQ(o.status, kSomeNotFound);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "nupika-lookup: " + miss.err + "\n");
    }
}

TEST_F(LookupCommand, UsageErrorsEndWithStatusTwoBeforeAnythingIsRead) {
    // Covers an unknown option, `--encoding` with no value, an unknown coding, and `--address`
    // with one part instead of three.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--bogus"}, {"--encoding"}, {"--encoding", "latin1"}, {"--address", "北海道"}}) {
        const Outcome o = Run(args);
        EXPECT_EQ(o.status, kUsageOrDataError) << args[0];
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find("nupika-lookup --help"), std::string::npos);
    }
    // None of these runs left a cache behind.
    EXPECT_FALSE(fs::exists(run_.Cache()));
    const Outcome help = Run({"--help"});
    // `--help` succeeds and prints its text to standard output.
    EXPECT_EQ(help.status, kAllFound);
    EXPECT_NE(help.out.find("使い方: nupika-lookup"), std::string::npos);
    // After "--" everything is a code.
    EXPECT_EQ(Run({"--", "--help"}).status, kSomeNotFound);
}

TEST_F(LookupCommand, MissingListIsADataErrorWithTheWindowsMessage) {
    // The list is deleted after SetUp wrote it, so opening it fails.
    fs::remove(run_.Data() / "KEN_ALL.CSV");
    const Outcome o = Run({"4520961"});
    EXPECT_EQ(o.status, kUsageOrDataError);
    EXPECT_EQ(o.out, "");
    // The message names the list's path and ends with the exception text.
    EXPECT_NE(o.err.find("nupika-lookup: ファイル「"), std::string::npos);
    EXPECT_NE(o.err.find("KEN_ALL.CSV」を開けません"), std::string::npos);
    EXPECT_NE(o.err.find("例外（EFOpenError）が発生したため、アプリケーションを終了します！"),
              std::string::npos);
}

TEST_F(LookupCommand, EveryLineEndEndsALineWhereverTheReadsCut) {
    // CR LF, LF and CR alone, as the list's lines end; read a byte at a time,
    // a CR LF cut between two reads is still one line end.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{4096}}) {
        PipedText in("0640941\r4500002\rabc\r\n0640941\n\r\n4520961", piece);
        const Outcome o = Run({}, in);
        EXPECT_EQ(o.status, kSomeNotFound);
        EXPECT_EQ(o.out,
                  "0640941\t北海道札幌市中央区旭ケ丘\n"
                  "4500002\t愛知県名古屋市中村区名駅ＪＲセントラルタワーズ\n"
                  "0640941\t北海道札幌市中央区旭ケ丘\n"
                  "4520961\t愛知県清須市春日明河原\n4520961\t愛知県清須市春日一番割\n");
        EXPECT_EQ(o.err, "nupika-lookup: 3 行目: 「abc」は7桁の郵便番号ではありません\n")
            << "read " << piece << " bytes at a time";
    }
}

TEST_F(LookupCommand, ALineLongerThanAnyCodeIsShownByItsStartWithoutBeingHeld) {
    // A line exactly kLongestLine bytes long: blanks followed by a code.
    const std::string padded = std::string(InputLines::kLongestLine - 7, ' ') + "0640941";
    const struct {
        const char* what;
        std::size_t filler;  // bytes of 'x' made as they are read
        std::string line;
        std::string err;
    } cases[] = {
        {"16 MiB with no line end", std::size_t{16} << 20, "",
         "「" + std::string(64, 'x') + "」のあとの 16777152 バイトを省きました。"},
        // Cut where a character ends: 21 characters of three bytes.
        {"kana", 0, Repeated("あ", 400),
         "「" + Repeated("あ", 21) + "」のあとの 1137 バイトを省きました。"},
        {"one blank too many before a code", 0, " " + padded,
         "「" + std::string(64, ' ') + "」のあとの 961 バイトを省きました。"},
    };
    for (const auto& c : cases) {
        PipedText in("4500002\n" + c.line, 4096, c.filler, "\r\n0640941\n");
        const Outcome o = Run({}, in);
        EXPECT_EQ(o.status, kSomeNotFound) << c.what;
        EXPECT_EQ(o.out,
                  "4500002\t愛知県名古屋市中村区名駅ＪＲセントラルタワーズ\n"
                  "0640941\t北海道札幌市中央区旭ケ丘\n")
            << c.what;
        EXPECT_EQ(o.err,
                  "nupika-lookup: 2 行目: " + c.err + "長すぎる行は7桁の郵便番号ではありません\n")
            << c.what;
    }
    // The longest line that is still read whole.
    EXPECT_EQ(Run({}, padded + "\n").status, kAllFound);
}

TEST_F(LookupCommand, AFailedReadIsAnErrorNamingTheLineReached) {
    // EIO comes after the text, so the read fails partway through the unended third line.
    PipedText in("0640941\n4500002\n45", 4096, 0, {}, EIO);
    const Outcome o = Run({}, in);
    EXPECT_EQ(o.status, kUsageOrDataError);
    // Answers printed before the failure stay on standard output.
    EXPECT_EQ(o.out,
              "0640941\t北海道札幌市中央区旭ケ丘\n"
              "4500002\t愛知県名古屋市中村区名駅ＪＲセントラルタワーズ\n");
    // The message names the line being read and appends the system's text for the error.
    EXPECT_EQ(o.err, std::string("nupika-lookup: 標準入力の 3 行目を読めませんでした（") +
                         std::strerror(EIO) + "）\n");
    EXPECT_FALSE(fs::exists(run_.Cache()));
}

TEST_F(LookupCommand, AListWithoutRecordsIsADataErrorNamingIt) {
    // An empty list and one holding only the mark both count as having no records.
    for (const std::string& list : {std::string(), std::string("\xEF\xBB\xBF")}) {
        run_.WriteListBytes(list);
        const Outcome o = Run({"0640941"});
        EXPECT_EQ(o.status, kUsageOrDataError) << list.size();
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "nupika-lookup: ファイル「" + (run_.Data() / "KEN_ALL.CSV").string() +
                             "」に郵便番号のデータが1件もありません。日本郵便の全国一括データ "
                             "KEN_ALL.CSV を置き直してください\n");
        EXPECT_FALSE(fs::exists(run_.Cache()));
    }
}

TEST_F(LookupCommand, WithoutDataFolderTheFirstFailureIsTheOnlyMessage) {
    // Removes the whole data folder, not just the list.
    fs::remove_all(run_.Data());
    const Outcome o = Run({"0640941"});
    EXPECT_EQ(o.status, kUsageOrDataError);
    EXPECT_EQ(o.out, "");
    // Exactly one message: the prefix sits at the start and nowhere after it.
    EXPECT_EQ(o.err.find("nupika-lookup: "), 0u) << o.err;
    EXPECT_EQ(o.err.find("nupika-lookup: ", 1), std::string::npos) << o.err;
    // No cache file name leaks into the message, and the run does not recreate the folder.
    EXPECT_EQ(o.err.find(".dat"), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(run_.Data()));
}

TEST_F(LookupCommand, TheStoresMessagesReachTheTerminalWithTheirControlsEscaped) {
    // A prefecture name that cannot be a file name is named in the message.
    run_.WriteList({ListLine("0600000", "北/\x1B[2J", "札幌市中央区", "旭ケ丘")});
    const Outcome o = Run({"0600000"});
    EXPECT_EQ(o.status, kUsageOrDataError);
    EXPECT_NE(o.err.find("北/\\x1B[2J"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find('\x1B'), std::string::npos) << o.err;
    // The message's own line breaks stay.
    EXPECT_NE(o.err.find("\n\n例外（"), std::string::npos) << o.err;
}

TEST_F(LookupCommand, LongRunsFromAPipeShowTheirProgress) {
    std::string input;
    for (int i = 0; i < 5; ++i) {
        input += "0640941\n";
    }
    // A clock that moves on 0.6 s at every look.
    auto clock = std::chrono::steady_clock::time_point();
    auto run = [&](bool inputIsTerminal, const std::vector<std::string>& args) {
        PipedText in(input);
        std::ostringstream out;
        std::ostringstream err;
        LookupStreams streams{in, out, err};
        streams.inputIsTerminal = inputIsTerminal;
        // Each look at the time moves the shared clock on by 600 ms.
        streams.now = [&] { return clock += std::chrono::milliseconds(600); };
        RunLookup(args, streams);
        return err.str();
    };
    // Shown once a second has passed, then once a second.
    EXPECT_EQ(run(false, {}),
              "nupika-lookup: 2 行を処理しました\n"
              "nupika-lookup: 4 行を処理しました\n"
              "nupika-lookup: 5 行を処理しました（終わり）\n");
    // No progress is shown when input comes from a terminal. `-q`, and `--quiet` even with a "-"
    // operand, turn it off too.
    EXPECT_EQ(run(true, {}), "");
    EXPECT_EQ(run(false, {"-q"}), "");
    EXPECT_EQ(run(false, {"--quiet", "-"}), "");
}

TEST_F(LookupCommand, AStoppedRunsLastProgressLineSaysItStopped) {
    // A stop signal ends the wait for more input after four lines.
    class StoppedAfter : public InputSource {
      public:
        explicit StoppedAfter(std::string text) : text_(std::move(text)) {}
        InputChunk Read(char* buffer, std::size_t size) override {
            if (pos_ == text_.size()) {
                stopped = true;
                return {InputChunk::Kind::Stopped};
            }
            // Copies at most `size` bytes starting at `pos_`; at the end of the text it returns 0.
            const std::size_t n = text_.copy(buffer, size, pos_);
            pos_ += n;
            return {InputChunk::Kind::Bytes, n};
        }
        bool stopped = false;

      private:
        std::string text_;
        std::size_t pos_ = 0;
    };
    StoppedAfter in(Repeated("0640941\n", 4));
    std::ostringstream out;
    std::ostringstream err;
    LookupStreams streams{in, out, err};
    auto clock = std::chrono::steady_clock::time_point();
    streams.now = [&] { return clock += std::chrono::milliseconds(600); };
    // The run asks this function whether it was stopped; it becomes true only at the stop.
    streams.stopped = [&] { return in.stopped; };
    RunLookup({}, streams);
    EXPECT_EQ(err.str(),
              "nupika-lookup: 2 行を処理しました\n"
              "nupika-lookup: 4 行を処理しました\n"
              "nupika-lookup: 4 行を処理しました（途中で止めました）\n");
    // All four answers are kept even though the run was stopped.
    EXPECT_EQ(out.str(), Repeated("0640941\t北海道札幌市中央区旭ケ丘\n", 4));
}

// A code or two are answered straight from the list, more through the cache:
// the same answers and the same failures either way, on lists of every kind.
TEST(LookupCommandWays, FewCodesGetWhatManyCodesGet) {
    const std::string line = ListLine("0600001", "北海道", "札幌市", "以下に掲載がない場合");
    // Swaps the text CITY for raw bytes in a CP932 line. The list named "no round trip" relies on
    // it.
    const std::string odd = testing_support::WithRawBytes(
        testing_support::AnsiListLine("0600001", "北海道", "CITY"), "CITY", "\x81\x20\xFF");
    const struct {
        const char* name;
        std::string bytes;
    } lists[] = {
        {"cp932 lf", A(line) + "\n" + A(ListLine("0600001", "北海道", "函館市", "南")) + "\n"},
        {"utf8 mark", "\xEF\xBB\xBF" + line + "\r\n"},
        {"utf8 unmarked", line + "\r\n"},
        {"no round trip", odd},
        {"line too long",
         A(line) + "\r\n" + A(ListLine("0600002", "北海道", "市", std::string(20000, 'x')))},
        {"too few fields", A(line) + "\r\n01101,\"060  \",\"0600002\"\r\n"},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.name);
        // A fresh folder per list, so no cache from one list can affect the next.
        RunFolder run;
        run.WriteListBytes(list.bytes);
        const auto lookup = [](const std::vector<std::string>& args, const std::string& input) {
            PipedText in(input);
            std::ostringstream out;
            std::ostringstream err;
            LookupStreams streams{in, out, err};
            const int status = RunLookup(args, streams);
            return Outcome{status, out.str(), err.str()};
        };
        const Outcome one = lookup({"0600001"}, {});
        const Outcome piped = lookup({}, "0600001\n");
        // Seventeen arguments are one more than the sixteen answered straight, so this run takes
        // the other path.
        const Outcome many = lookup(std::vector<std::string>(17, "0600001"), {});
        EXPECT_EQ(one.status, many.status);
        EXPECT_EQ(one.err, many.err);
        EXPECT_EQ(Repeated(one.out, 17), many.out);
        EXPECT_EQ(piped.status, one.status);
        EXPECT_EQ(piped.out, one.out);
        EXPECT_EQ(piped.err, one.err);
        // Neither path leaves a cache behind.
        EXPECT_FALSE(fs::exists(run.Cache()));
    }
}

}  // namespace
