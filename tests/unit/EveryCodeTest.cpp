// The code index against the store's own code lookup, for every code of
// Japan Post's list and some of the codes between them.
#include <gtest/gtest.h>

#include <set>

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

}  // namespace
