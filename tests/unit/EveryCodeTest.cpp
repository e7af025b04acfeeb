// The code index against the store's own code lookup, for every code of
// Japan Post's lists and some of the codes between them.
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
    std::size_t n = 0;
    for (const AnsiString& code : codes) {
        ASSERT_EQ(index.Addresses(code), store.GetAddresses(code)) << code;
        // Now and then the code after it, mostly one that no record carries.
        if (n++ % 16 == 0) {
            AnsiString next = code;
            ++next.back();
            ASSERT_EQ(index.Addresses(next), store.GetAddresses(next)) << next;
        }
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
