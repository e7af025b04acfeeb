// The code index and the straight lookup against the store's own code
// lookup, for every code of Japan Post's list and some of the codes between them.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "postal/CodeIndex.h"
#include "postal/SearchProgram.h"
#include "support/TestSupport.h"

namespace {

TEST(EveryCode, CodeIndexGivesTheStoresAnswerForEveryCodeOfTheRealList) {
    REQUIRE_REAL_LIST();
    testing_support::RunFolder run;
    run.CopyList(testing_support::RealListPath());
    SearchProgram store(0);
    store.BuildPrefectureFiles();
    const CodeIndex index(store);

    std::set<AnsiString> codes;
    TStringList fields;
    for (int i = 0; i < store.AllRecords.Count(); ++i) {
        fields.SetCommaText(store.AllRecords.Strings(i), 3);
        codes.insert(WideToAnsi(fields.Strings(2)));
    }
    EXPECT_GT(codes.size(), 100000u);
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

}  // namespace
