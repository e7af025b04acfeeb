// The code index gives every code the store's own answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/Exceptions.h"
#include "postal/CodeIndex.h"
#include "support/TestSupport.h"

namespace {

using testing_support::A;
using testing_support::ListLine;
using testing_support::RunFolder;
using testing_support::U;
namespace fs = std::filesystem;

class CodeIndexTest : public testing::Test {
  protected:
    void SetUp() override {
        run_.WriteList({
            ListLine("0600004", "北海道", "札幌市", "ビル（次のビルを除く）"),
            ListLine("0600004", "北海道", "札幌市", "北"),
            ListLine("0700000", "北海道", "旭川市", "以下に掲載がない場合"),
            ListLine("0600005", "北海道", "市 空白", "町,読点"),
            ListLine("0600006", "北海道", "", ""),
            ListLine("0390000", "青森県", "青森市", "東"),
            ListLine("0600004", "青森県", "青森市", "西"),
            ListLine("1000000", "青森県", "十和田市", "北"),
            // 北海道 again: its file keeps this run only, read for both index lines.
            ListLine("0600004", "北海道", "函館市", "南"),
            ListLine("0500000", "北海道", "室蘭市", "以下に掲載がない場合"),
        });
        store_ = std::make_unique<SearchProgram>(7);
        store_->BuildPrefectureFiles();
    }

    // Every code of the list and, around each, the codes that order just
    // before and after it, a prefix of it and a few that are none.
    std::set<AnsiString> Codes() {
        std::set<AnsiString> codes = {"", "0000000", "9999999", A("０６００００４"), "0600004 "};
        for (const AnsiString code :
             {"0600004", "0700000", "0600005", "0600006", "0390000", "1000000", "0500000"}) {
            AnsiString before = code;
            AnsiString after = code;
            --before.back();
            ++after.back();
            codes.insert({code, before, after, code.substr(0, 2), code + "0"});
        }
        return codes;
    }

    RunFolder run_;
    std::unique_ptr<SearchProgram> store_;
};

TEST_F(CodeIndexTest, EveryCodeGetsTheStoresAnswer) {
    const CodeIndex index(*store_);
    for (const AnsiString& code : Codes()) {
        EXPECT_EQ(U(index.Addresses(code)), U(store_->GetAddresses(code))) << code;
    }
    EXPECT_EQ(U(index.Addresses("0600004")), "北海道函館市南\r\n青森県青森市西\r\n北海道函館市南");
    EXPECT_TRUE(run_.Presenter().messages.empty());
}

TEST_F(CodeIndexTest, FailuresComeWhereTheStoresLookupMeetsThem) {
    testing_support::WriteFile(run_.Cache() / "北海道.dat",
                               A("0600004,札幌市,北\r\n0700000,旭川市\r\n0600004,札幌市,南\r\n"));
    fs::remove(run_.Cache() / "青森県.dat");
    const CodeIndex index(*store_);
    const struct {
        const char* code;
        const char* failure;  // nullptr: an answer
    } cases[] = {
        {"0600004", "EFOpenError"},       // 北海道, then 青森県 which cannot be read
        {"0700000", "EStringListError"},  // its record lacks the town; 青森県 is not reached
        {"1000000", "EFOpenError"},      {"0000000", nullptr}, {"2000000", nullptr},
    };
    for (const auto& c : cases) {
        run_.Presenter().messages.clear();
        const AnsiString stores = store_->GetAddresses(c.code);
        if (c.failure == nullptr) {
            EXPECT_EQ(index.Addresses(c.code), stores) << c.code;
            EXPECT_TRUE(run_.Presenter().messages.empty()) << c.code;
            continue;
        }
        ASSERT_EQ(run_.Presenter().messages.size(), 1u) << c.code;
        try {
            index.Addresses(c.code);
            ADD_FAILURE() << c.code << " gave an answer";
        } catch (const Exception& e) {
            EXPECT_EQ(ExceptionClassName(e), Utf8ToWide(c.failure)) << c.code;
            EXPECT_NE(run_.Presenter().messages[0].text.find(e.Message()), std::u16string::npos);
        }
    }
}

TEST_F(CodeIndexTest, IndexLinesTooShortFailAsTheStoreReadsThem) {
    store_->PrefIndex.Add(u"0600000");
    const CodeIndex index(*store_);
    EXPECT_EQ(index.Addresses("0500000"),
              store_->GetAddresses("0500000"));  // below: field 1 unread
    EXPECT_TRUE(run_.Presenter().messages.empty());
    EXPECT_THROW(index.Addresses("0700000"), EStringListError);
    store_->GetAddresses("0700000");
    ASSERT_EQ(run_.Presenter().messages.size(), 1u);
    EXPECT_NE(run_.Presenter().messages[0].text.find(u"EStringListError"), std::u16string::npos);

    // A failure on an earlier line comes first, as the lookup meets it.
    fs::remove(run_.Cache() / "青森県.dat");
    const CodeIndex withoutAomori(*store_);
    EXPECT_THROW(withoutAomori.Addresses("0600004"), EFOpenError);
}

}  // namespace
