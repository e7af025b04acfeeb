// The code index and the straight lookup against the store's own code
// lookup, for every code of Japan Post's lists and some of the codes between them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "postal/CodeIndex.h"
#include "postal/SearchProgram.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The codes of a list, field `codeField` of each line.
std::set<AnsiString> CodesOf(const TStringList& list, int codeField) {
    std::set<AnsiString> codes;
    TStringList fields;
    for (int i = 0; i < list.Count(); ++i) {
        fields.SetCommaText(list.Strings(i), codeField + 1);
        codes.insert(WideToAnsi(fields.Strings(codeField)));
    }
    return codes;
}

TEST(EveryCode, CodeIndexGivesTheStoresAnswerForEveryCodeOfTheRealList) {
    REQUIRE_REAL_LIST();
    testing_support::RunFolder run;
    run.CopyList(testing_support::RealListPath());
    TStringList offices;
    if (!testing_support::RealOfficesPath().empty()) {
        fs::copy_file(testing_support::RealOfficesPath(), run.Data() / "JIGYOSYO.CSV");
        offices.LoadFromFile(Utf8ToWide(testing_support::RealOfficesPath()));
    }
    SearchProgram store(0);
    store.BuildPrefectureFiles();
    const CodeIndex index(store);

    std::set<AnsiString> codes = CodesOf(store.AllRecords, 2);
    EXPECT_GT(codes.size(), 100000u);
    codes.merge(CodesOf(offices, 7));
    // Now and then the code after one, mostly one that no record carries.
    std::vector<AnsiString> asked;
    for (const AnsiString& code : codes) {
        asked.push_back(code);
        if (asked.size() % 17 == 1) {
            asked.push_back(code);
            ++asked.back().back();
        }
    }
    // The straight lookup answers them all from one walk of the list.
    const SearchProgram::StraightAnswers straight = store.GetAddressesStraight(asked);
    ASSERT_TRUE(straight.answered);
    ASSERT_EQ(straight.addresses.size(), asked.size());
    for (std::size_t i = 0; i < asked.size(); ++i) {
        const AnsiString& code = asked[i];
        const AnsiString stores = store.GetAddresses(code);
        ASSERT_EQ(index.Addresses(code), stores) << code;
        ASSERT_EQ(straight.addresses[i], stores) << code;
        ASSERT_FALSE(straight.failures[i]) << code;
    }
    EXPECT_TRUE(run.Presenter().messages.empty());
}

// Every office of the real list, read here the plain way: each line decoded
// and split, its address and name joined, and its code's lines in file order.
TEST(EveryCode, EveryOfficeCodeIsAnsweredWithItsOfficesLines) {
    REQUIRE_REAL_LIST();
    REQUIRE_REAL_OFFICES();
    testing_support::RunFolder run;
    run.CopyList(testing_support::RealListPath());
    fs::copy_file(testing_support::RealOfficesPath(), run.Data() / "JIGYOSYO.CSV");
    SearchProgram store(0);
    store.BuildPrefectureFiles();
    const CodeIndex index(store);

    TStringList offices;
    offices.LoadFromFile(Utf8ToWide(testing_support::RealOfficesPath()));
    std::map<AnsiString, std::u16string> expected;
    TStringList fields;
    for (int i = 0; i < offices.Count(); ++i) {
        fields.SetCommaText(offices.Strings(i));
        std::u16string& lines = expected[WideToAnsi(fields.Strings(7))];
        lines += (lines.empty() ? u"" : u"\r\n") + fields.Strings(3) + fields.Strings(4) +
                 fields.Strings(5) + fields.Strings(6) + u"　" + fields.Strings(2);
    }
    EXPECT_GT(expected.size(), 20000u);
    for (const auto& [code, lines] : expected) {
        const AnsiString answer = WideToAnsi(lines);
        ASSERT_EQ(store.GetAddresses(code), answer) << code;
        ASSERT_EQ(index.Addresses(code), answer) << code;
    }
    EXPECT_TRUE(run.Presenter().messages.empty());
}

}  // namespace
