// The search by any part of an address, as the search window asks it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/AnsiString.h"
#include "postal/AddressSearch.h"
#include "support/AddressSample.h"

namespace {

// One search is built for the whole suite from the sample lines, in the same way as the finder
// tests' list. Found reduces an answer to its rows' codes, in the order they come back, with at
// most 100 rows unless told otherwise.
class AddressSearchTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::string text;
        for (const std::string& line : testing_support::AddressSampleLines()) {
            text += line + "\r\n";
        }
        TStringList list;
        list.SetText(Utf8ToWide(text));
        search_ = new AddressSearch(list);
    }
    static void TearDownTestSuite() {
        delete search_;
        search_ = nullptr;
    }

    static std::vector<std::string> Found(const std::string& part, std::size_t limit = 100) {
        std::vector<std::string> codes;
        for (const auto& row : search_->SearchUtf8(part, limit).rows) {
            codes.push_back(row.code);
        }
        return codes;
    }

    static AddressSearch* search_;
};

AddressSearch* AddressSearchTest::search_ = nullptr;

using Codes = std::vector<std::string>;

// A match may be any substring of an address or of its reading. The ケ/が forms and the kana widths
// fold alike. Both 府中市本町 entries come back, in list order. Empty or blank input finds nothing
// rather than everything.
TEST_F(AddressSearchTest, AnyPartOfTheAddressOrOfItsReading) {
    EXPECT_EQ(Found("旭ケ丘"), Codes{"0640941"});
    EXPECT_EQ(Found("旭が丘"), Codes{"0640941"});
    EXPECT_EQ(Found("あさひがおか"), Codes{"0640941"});
    EXPECT_EQ(Found("ｱｻﾋｶﾞｵｶ"), Codes{"0640941"});
    EXPECT_EQ(Found("中央区旭"), Codes{"0640941"});
    EXPECT_EQ(Found("十里塚"), Codes{"9998431"});  // a sub-area in a note
    EXPECT_EQ(Found("府中市本町"), (Codes{"1830002", "7260001"}));
    EXPECT_EQ(Found("ふちゅうしほんまち"), (Codes{"1830002", "7260001"}));
    EXPECT_TRUE(Found("どこにもない").empty());
    EXPECT_TRUE(Found("").empty());
    EXPECT_TRUE(Found(" 　").empty());
}

// Without a number, both 北一条西 entries match. A 丁目 number keeps only the entry whose note range
// holds it: 20 gives 0640821, while 5 gives 0600001.
TEST_F(AddressSearchTest, ANumberAfterTheTownAreaPicksByItsNote) {
    EXPECT_EQ(Found("北１条西"), (Codes{"0600001", "0640821"}));
    EXPECT_EQ(Found("北一条西"), (Codes{"0600001", "0640821"}));
    EXPECT_EQ(Found("北１条西２０"), Codes{"0640821"});
    EXPECT_EQ(Found("北１条西２０丁目"), Codes{"0640821"});
    EXPECT_EQ(Found("北１条西５"), Codes{"0600001"});
    EXPECT_EQ(Found("旭ケ丘３"), Codes{"0640941"});  // no note: every 丁目
}

// total counts every match, even when rows stop at the limit. Rows keep list order, so the first
// of three is the first of all. A limit of 0 returns no rows.
TEST_F(AddressSearchTest, TheTotalCountsEveryMatchTheRowsStopAtTheLimit) {
    const auto all = search_->SearchUtf8("東京都", 1000);
    EXPECT_EQ(all.total, all.rows.size());
    EXPECT_GT(all.total, 5u);
    const auto three = search_->SearchUtf8("東京都", 3);
    EXPECT_EQ(three.total, all.total);
    ASSERT_EQ(three.rows.size(), 3u);
    EXPECT_EQ(three.rows[0].code, all.rows[0].code);  // in list order
    EXPECT_EQ(three.rows[0].address, "東京都府中市宮西町");
    EXPECT_EQ(search_->SearchUtf8("東京都", 0).rows.size(), 0u);
}

}  // namespace
