// The four lookups over a small list built for the faults they can have.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Exceptions.h"
#include "postal/SearchProgram.h"
#include "support/TestSupport.h"

namespace {

using testing_support::A;
using testing_support::ListLine;
using testing_support::RunFolder;
using testing_support::U;
namespace fs = std::filesystem;

// The 北海道 lines split 札幌市 into runs and carry an empty city, a blank inside a city and a comma
// inside a town; the 青森県 lines share the code 0600004 with them.
class Lookup : public testing::Test {
  protected:
    void SetUp() override {
        run_.WriteList({
            ListLine("0600000", "北海道", "", "空の市"),
            ListLine("0600001", "北海道", "札幌市", "北"),
            ListLine("0600002", "北海道", "札幌市", "南"),
            ListLine("0600003", "北海道", "札幌市", "南"),
            ListLine("0700000", "北海道", "旭川市", "以下に掲載がない場合"),
            ListLine("0600009", "北海道", "札幌市", "東"),
            ListLine("0600004", "北海道", "札幌市", "ビル（次のビルを除く）"),
            ListLine("0600004", "北海道", "札幌市", "北"),
            ListLine("0600005", "北海道", "市 空白", "町,読点"),
            ListLine("0390000", "青森県", "青森市", "東"),
            ListLine("0600004", "青森県", "青森市", "西"),
            ListLine("1000000", "青森県", "十和田市", "北"),
        });
        // The owner handle 99 is what the fatal boxes below must carry.
        store_ = std::make_unique<SearchProgram>(99);
        store_->BuildPrefectureFiles();
    }

    // The helpers take and return UTF-8, converting through the store's ANSI strings.
    std::string Cities(const std::string& prefecture) {
        return U(store_->GetCities(A(prefecture)));
    }
    std::string Towns(const std::string& city) { return U(store_->GetTowns(A(city))); }
    std::string Code(const std::string& city, const std::string& town) {
        return U(store_->GetPostalCode(A(city), A(town)));
    }
    std::string Addresses(const std::string& code) { return U(store_->GetAddresses(A(code))); }

    RunFolder run_;
    std::unique_ptr<SearchProgram> store_;
};

TEST_F(Lookup, CitiesAreListedOncePerRunAndSkipALeadingEmptyCity) {
    // 札幌市 appears twice because 旭川市 breaks its run, the empty first city is skipped, and "市 空白" is
    // listed as 市, cut at its blank.
    EXPECT_EQ(Cities("北海道"), "札幌市\n旭川市\n札幌市\n市\n");
    EXPECT_EQ(Cities("青森県"), "青森市\n十和田市\n");
    EXPECT_TRUE(run_.Presenter().messages.empty());
}

TEST_F(Lookup, TownsComeFromTheCitysFirstRunOnlyWithRepeats) {
    // GetTowns works on the prefecture last loaded, so the cities of 北海道 are asked for first.
    Cities("北海道");
    // Only 札幌市's first run counts, so 東 from its later run is missing while the repeated 南 stays.
    EXPECT_EQ(Towns("札幌市"), "北\n南\n南\n");
    EXPECT_EQ(Towns("帯広市"), "");
    EXPECT_EQ(Towns("札幌市 "), "");  // no trimming
    // A city written with a blank is seen cut at it, the rest taking the town's place.
    EXPECT_EQ(Towns("市"), "空白\n");
}

TEST_F(Lookup, CodeIsTheFirstMatchAnywhereInThePrefecture) {
    Cities("北海道");
    EXPECT_EQ(Code("札幌市", "南"), "0600002");
    EXPECT_EQ(Code("札幌市", "東"), "0600009");  // from the city's second run
    EXPECT_EQ(Code("札幌市", "西"), "該当なし！");
    // The list's 以下に掲載がない場合 is matched in the rewritten form the town list shows.
    EXPECT_EQ(Code("旭川市", "以下に登録がない場合"), "0700000");
    EXPECT_EQ(Code("ｻｯﾎﾟﾛ市", "南"), "該当なし！");
}

TEST_F(Lookup, AddressesSpanPrefecturesInIndexOrderAndRewriteThePhrases) {
    // ビル（次のビルを除く） loses its bracketed phrase and 以下に掲載がない場合 becomes （町域不明）; hits follow the
    // prefectures' index order.
    EXPECT_EQ(Addresses("0600004"), "北海道札幌市ビル\r\n北海道札幌市北\r\n青森県青森市西");
    EXPECT_EQ(Addresses("0700000"), "北海道旭川市（町域不明）");
    EXPECT_EQ(Addresses("0600001"), "北海道札幌市北");
}

TEST_F(Lookup, CodesOutsideEveryRangeReadNoFile) {
    // 青森県 is loaded first so that any file read for the codes below would show in the town list
    // afterwards.
    Cities("青森県");
    for (const char* code : {"0000000", "9999999", "", "０６００００１"}) {
        EXPECT_EQ(Addresses(code), "該当なし！") << code;
    }
    // Still 青森県: no prefecture file was loaded for those codes.
    EXPECT_EQ(Towns("十和田市"), "北\n");
}

TEST_F(Lookup, CodeInsideARangeButOnNoRecordLoadsThatPrefecture) {
    Cities("北海道");
    // 0390001 lies between 青森県's bounds, 0390000 and 1000000, so its file is read even though no
    // record matches.
    EXPECT_EQ(Addresses("0390001"), "該当なし！");
    EXPECT_EQ(Towns("青森市"), "東\n西\n");  // 青森県 is loaded now
    // Range bounds are inside the range.
    EXPECT_EQ(Addresses("0390000"), "青森県青森市東");
    EXPECT_EQ(Addresses("1000000"), "青森県十和田市北");
}

TEST_F(Lookup, MissingPrefectureFileEndsTheProgramButTheCallCarriesOn) {
    Cities("青森県");
    fs::remove(run_.Cache() / "北海道.dat");
    // GetCities still returns the cities of the prefecture loaded before, 青森県.
    EXPECT_EQ(Cities("北海道"), "青森市\n十和田市\n");  // what was loaded before
    ASSERT_EQ(run_.Presenter().messages.size(), 1u);
    EXPECT_EQ(run_.Presenter().messages[0].owner, 99u);
    EXPECT_NE(run_.Presenter().messages[0].text.find(u"EFOpenError"), std::u16string::npos);
    EXPECT_TRUE(Application->Terminated());

    // The code lookup stops at the missing file but keeps earlier hits.
    EXPECT_EQ(Addresses("0600004"), "該当なし！");
    // The failed read of 北海道.dat shows a second box, again with owner 99.
    EXPECT_EQ(run_.Presenter().messages.size(), 2u);
    EXPECT_EQ(run_.Presenter().messages[1].owner, 99u);
}

TEST_F(Lookup, ShortRecordEndsTheCodeLookupWithTheWholeHitsBeforeIt) {
    testing_support::WriteFile(run_.Cache() / "北海道.dat",
                               A("0600004,札幌市,北\r\n0600004,札幌市\r\n0600004,札幌市,南\r\n"));
    // Only the first, whole record is kept; the short second one raises EStringListError, shown in
    // a box, and the third is never reached.
    EXPECT_EQ(Addresses("0600004"), "北海道札幌市北");
    ASSERT_EQ(run_.Presenter().messages.size(), 1u);
    EXPECT_NE(run_.Presenter().messages[0].text.find(u"EStringListError"), std::u16string::npos);
}

TEST_F(Lookup, ShortRecordRaisesOutOfTheAddressModeScans) {
    testing_support::WriteFile(run_.Cache() / "青森県.dat", "0390000\r\n");
    Cities("北海道");
    // In these scans the short record's EStringListError leaves the call instead of ending in a
    // box.
    EXPECT_THROW(store_->GetCities(A("青森県")), EStringListError);
    EXPECT_THROW(store_->GetTowns(A("x")), EStringListError);
}

}  // namespace
