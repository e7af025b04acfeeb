// The companion's command line: what each option asks for, and what is no
// option at all.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/Options.h"

namespace {

// Holds `options` (empty on a usage error) and everything ParseOptions wrote to its error stream.
struct Parsed {
    std::optional<Options> options;
    std::string err;
};

// Collects the error output in a string stream so tests can compare it as text.
Parsed Parse(const std::vector<std::string>& args) {
    std::ostringstream err;
    auto options = ParseOptions(args, err);
    return {std::move(options), err.str()};
}

TEST(Options, EveryNameOfACodingIsReadInAnyCase) {
    // With no `--encoding`, the coding is UTF-8. Names match in any case, in both the separate and
    // the = form. The last `--encoding` wins.
    const struct {
        std::vector<std::string> args;
        TextCoding coding;
    } cases[] = {
        {{}, TextCoding::Utf8},
        {{"--encoding", "utf-8"}, TextCoding::Utf8},
        {{"--encoding", "UTF8"}, TextCoding::Utf8},
        {{"--encoding", "cp932"}, TextCoding::Cp932},
        {{"--encoding", "Cp932"}, TextCoding::Cp932},
        {{"--encoding", "sjis"}, TextCoding::Cp932},
        {{"--encoding", "SJIS"}, TextCoding::Cp932},
        {{"--encoding", "Shift_JIS"}, TextCoding::Cp932},
        {{"--encoding", "windows-31j"}, TextCoding::Cp932},
        {{"--encoding=Windows-31J"}, TextCoding::Cp932},
        {{"--encoding=sjis", "--encoding", "utf-8"}, TextCoding::Utf8},  // the last one counts
    };
    for (const auto& c : cases) {
        const Parsed parsed = Parse(c.args);
        ASSERT_TRUE(parsed.options) << testing::PrintToString(c.args) << parsed.err;
        EXPECT_EQ(parsed.options->coding, c.coding) << testing::PrintToString(c.args);
        EXPECT_EQ(parsed.err, "");
    }
}

TEST(Options, FlagsAndOperandsAreTakenApart) {
    // Options and operands mix freely until "--". After it, "-q" is kept as an operand instead of
    // setting quiet.
    const Parsed parsed =
        Parse({"-q", "4520961", "-", "--version", "--quiet", "--help", "--", "-q", "-"});
    ASSERT_TRUE(parsed.options) << parsed.err;
    EXPECT_TRUE(parsed.options->quiet);
    EXPECT_TRUE(parsed.options->version);
    EXPECT_TRUE(parsed.options->help);
    EXPECT_FALSE(parsed.options->address);
    // "-" is an operand, standard input, before "--" as after it.
    EXPECT_EQ(parsed.options->operands, (std::vector<std::string>{"4520961", "-", "-q", "-"}));
    // Without arguments every flag keeps its default, and quiet is false.
    EXPECT_FALSE(Parse({}).options->quiet);
}

TEST(Options, WhatIsNoOptionIsAUsageErrorThatNamesIt) {
    // Each message starts with the program-name prefix and its own text, and points to `--help`.
    // `--quiet=yes` is refused because the flag takes no value. A bare `--encoding` gets its own
    // message. `--address` needs exactly three parts after it.
    const struct {
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {{"--bogus"}, "オプション「--bogus」はありません"},
        {{"-x"}, "オプション「-x」はありません"},
        {{"--quiet=yes"}, "オプション「--quiet=yes」はありません"},
        {{"--encoding"}, "--encoding の後に utf-8 か cp932 を書いてください"},
        {{"--encoding", "shift-jis2"}, "文字コード「shift-jis2」は使えません"},
        {{"--encoding=latin1"}, "文字コード「latin1」は使えません"},
        {{"--encoding", "euc-jp"}, "文字コード「euc-jp」は使えません"},
        {{"--address", "北海道", "札幌市中央区"}, "--address には都道府県、市区町村、町域の3つ"},
    };
    for (const auto& c : cases) {
        const Parsed parsed = Parse(c.args);
        EXPECT_FALSE(parsed.options) << testing::PrintToString(c.args);
        EXPECT_TRUE(parsed.err.starts_with("nupika-lookup: " + c.said)) << parsed.err;
        EXPECT_NE(parsed.err.find("nupika-lookup --help"), std::string::npos);
    }
}

TEST(Options, VersionIsOneLineWithTheProgramsName) {
    // The version line is the program name, a space and NUPIKA_VERSION, ending in a newline.
    EXPECT_EQ(VersionLine(), std::string("nupika-lookup ") + NUPIKA_VERSION + "\n");
}

TEST(Options, HelpTellsEveryOptionAndTheWayToLookUpMany) {
    const std::string help(HelpText());
    // The help text must name every option and every accepted coding. It must also cover line
    // ends, "-" as an operand, quoted codes, piping many codes, and the sixteen-argument limit.
    for (const char* said :
         {"-q, --quiet", "--version", "--encoding utf-8|cp932", "sjis", "shift_jis", "windows-31j",
          "CR LF", "引数の「-」", "\"452-0961\"", "まとめて\n標準入力に流して", "引数が16個まで"}) {
        EXPECT_NE(help.find(said), std::string::npos) << said;
    }
}

}  // namespace
