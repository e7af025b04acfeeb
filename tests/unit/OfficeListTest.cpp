// The offices' list beside the national list: its load, and the code lookup's
// answer from the store and from the code index.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Exceptions.h"
#include "postal/CodeIndex.h"
#include "postal/SearchProgram.h"
#include "support/TestSupport.h"

namespace {

using testing_support::A;
using testing_support::ListLine;
using testing_support::OfficeLine;
using testing_support::RunFolder;
using testing_support::U;
namespace fs = std::filesystem;

class OfficeListTest : public testing::Test {
  protected:
    void SetUp() override {
        run_.WriteList({
            ListLine("1000001", "東京都", "千代田区", "千代田"),
            ListLine("1000004", "東京都", "千代田区", "以下に掲載がない場合"),
            ListLine("0600000", "北海道", "札幌市", "北"),
        });
    }

    void Start() {
        store_ = std::make_unique<SearchProgram>(5);
        store_->BuildPrefectureFiles();
    }

    std::string Addresses(const std::string& code) { return U(store_->GetAddresses(A(code))); }

    RunFolder run_;
    std::unique_ptr<SearchProgram> store_;
};

TEST_F(OfficeListTest, OfficeCodesAreAnsweredAfterTheNationalHitsInFileOrder) {
    run_.WriteOffices({
        OfficeLine("1008999", "見本商事　株式会社", "東京都", "千代田区", "見本町", "１－２－３"),
        OfficeLine("1000004", "架空大学", "東京都", "千代田区", "架空町", "４番地"),
        OfficeLine("0600099", "札幌見本郵便局私書箱", "北海道", "札幌市", "北", "", "1"),
        // A name with the phrases the national list's lines lose: shown as it stands.
        OfficeLine("1000004", "以下に登録がない場合（次のビルを除く）", "東京都", "千代田区", "",
                   ", \"\"comma\"\""),
        OfficeLine("1008999", "見本商事　第二", "東京都", "千代田区", "見本町", "５"),
    });
    Start();
    EXPECT_EQ(store_->Offices.Count(), 5);
    const struct {
        const char* code;
        const char* answer;
    } cases[] = {
        {"1008999",
         "東京都千代田区見本町１－２－３　見本商事　株式会社\r\n"
         "東京都千代田区見本町５　見本商事　第二"},
        {"0600099", "北海道札幌市北　札幌見本郵便局私書箱"},
        {"1000004",
         "東京都千代田区（町域不明）\r\n"
         "東京都千代田区架空町４番地　架空大学\r\n"
         "東京都千代田区, \"comma\"　以下に登録がない場合（次のビルを除く）"},
        {"1000001", "東京都千代田区千代田"},
        {"1008998", "該当なし！"},
        {"100899", "該当なし！"},
        {"", "該当なし！"},
    };
    const CodeIndex index(*store_);
    for (const auto& c : cases) {
        EXPECT_EQ(Addresses(c.code), c.answer) << c.code;
        EXPECT_EQ(U(index.Addresses(A(c.code))), c.answer) << c.code;
    }
    EXPECT_TRUE(run_.Presenter().messages.empty());
    // Offices are no town areas: the address lists do not know them.
    EXPECT_EQ(U(store_->GetCities(A("東京都"))), "千代田区\n");
    EXPECT_EQ(U(store_->GetTowns(A("千代田区"))), "千代田\n以下に登録がない場合\n");
}

TEST_F(OfficeListTest, WithoutTheFileTheListIsEmptyAndNothingIsShown) {
    Start();
    EXPECT_EQ(store_->Offices.Count(), 0);
    EXPECT_EQ(Addresses("1008999"), "該当なし！");
    EXPECT_TRUE(run_.Presenter().messages.empty());
    EXPECT_FALSE(Application->Terminated());
}

TEST_F(OfficeListTest, FileRulesAreTheNationalLists) {
    const std::string line = OfficeLine("1008999", "見本", "東京都", "千代田区", "見本町", "１");
    // With a UTF-8 mark, and with a NEC-selected IBM extension (纊 as ED 40),
    // which the code page writes as FA 5C: the ANSI form of the decoded field.
    testing_support::WriteFile(run_.Data() / "JIGYOSYO.CSV",
                               "\xEF\xBB\xBF" + line + "\n" +
                                   OfficeLine("1008998", "纊", "東京都", "千代田区", "", "") +
                                   "\r\n");
    Start();
    EXPECT_EQ(Addresses("1008999"), "東京都千代田区見本町１　見本");
    EXPECT_EQ(store_->GetAddresses("1008998"), A("東京都千代田区　") + "\xFA\x5C");
    // The same in UTF-8 without a mark, as Japan Post's UTF-8 edition comes.
    testing_support::WriteFile(
        run_.Data() / "JIGYOSYO.CSV",
        line + "\n" + OfficeLine("1008998", "纊", "東京都", "千代田区", "", ""));
    Start();
    EXPECT_EQ(Addresses("1008999"), "東京都千代田区見本町１　見本");
    EXPECT_EQ(store_->GetAddresses("1008998"), A("東京都千代田区　") + "\xFA\x5C");
    testing_support::WriteFile(
        run_.Data() / "JIGYOSYO.CSV",
        testing_support::WithRawBytes(A(OfficeLine("1008998", "X", "東京都", "", "", "")), "X",
                                      "\xED\x40"));
    Start();
    EXPECT_EQ(store_->GetAddresses("1008998"), A("東京都　") + "\xFA\x5C");
    EXPECT_EQ(Addresses("1008998"), "東京都　纊");
    EXPECT_TRUE(run_.Presenter().messages.empty());
}

TEST_F(OfficeListTest, EveryLineEndEndsALineAsInTheNationalList) {
    const std::string a = A(OfficeLine("1008999", "甲", "東京都", "千代田区", "見本町", "１"));
    const std::string b = A(OfficeLine("1008999", "乙", "東京都", "千代田区", "見本町", "２"));
    const std::string c = A(OfficeLine("1008998", "丙", "東京都", "千代田区", "見本町", "３"));
    for (const std::string& bytes : {a + "\r" + b + "\r" + c, a + "\n" + b + "\n" + c + "\n",
                                     a + "\r\n" + b + "\r" + c + "\n"}) {
        testing_support::WriteFile(run_.Data() / "JIGYOSYO.CSV", bytes);
        Start();
        EXPECT_EQ(Addresses("1008999"), "東京都千代田区見本町１　甲\r\n東京都千代田区見本町２　乙");
        EXPECT_EQ(Addresses("1008998"), "東京都千代田区見本町３　丙");
    }
    // A CR LF split by the end of what is read at a time is one line end.
    std::string longName = A(OfficeLine("1008999", "NAME", "東京都", "千代田区", "見本町", "１"));
    longName.replace(longName.find("NAME"), 4, std::string(65535 - (longName.size() - 4), 'x'));
    ASSERT_EQ(longName.size(), 65535u);
    testing_support::WriteFile(run_.Data() / "JIGYOSYO.CSV", longName + "\r\n" + c + "\r\n");
    Start();
    EXPECT_EQ(Addresses("1008998"), "東京都千代田区見本町３　丙");
    EXPECT_TRUE(run_.Presenter().messages.empty());
    // LF then CR ends a line and the empty line after it.
    testing_support::WriteFile(run_.Data() / "JIGYOSYO.CSV", a + "\n\r" + b);
    Start();
    ASSERT_EQ(run_.Presenter().messages.size(), 1u);
    EXPECT_TRUE(run_.Presenter().messages[0].text.starts_with(u"JIGYOSYO.CSV の 2 行目"));
}

// The list is read once, at the start: what happens to the file afterwards
// changes no answer.
TEST_F(OfficeListTest, ListChangedAfterTheStartChangesNoAnswer) {
    run_.WriteOffices({OfficeLine("1008999", "見本", "東京都", "千代田区", "見本町", "１")});
    Start();
    fs::resize_file(run_.Data() / "JIGYOSYO.CSV", 0);
    EXPECT_EQ(Addresses("1008999"), "東京都千代田区見本町１　見本");
    run_.WriteOffices({OfficeLine("1008999", "別", "東京都", "千代田区", "別町", "２")});
    EXPECT_EQ(Addresses("1008999"), "東京都千代田区見本町１　見本");
    EXPECT_TRUE(run_.Presenter().messages.empty());
}

TEST_F(OfficeListTest, ShortLineIsADataErrorNamingTheFileAndLine) {
    run_.WriteOffices({
        OfficeLine("1008999", "見本", "東京都", "千代田区", "見本町", "１"),
        "",
        "13101,ｶﾅ,見本,東京都,千代田区,見本町,１",
    });
    Start();
    ASSERT_EQ(run_.Presenter().messages.size(), 1u);
    const auto& shown = run_.Presenter().messages[0];
    EXPECT_EQ(shown.owner, 0u);
    EXPECT_TRUE(shown.text.starts_with(u"JIGYOSYO.CSV の 2 行目：項目が 0 個しかありません"))
        << WideToUtf8(shown.text);
    EXPECT_NE(shown.text.find(u"EStringListError"), std::u16string::npos);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(store_->Offices.Count(), 0);
}

TEST_F(OfficeListTest, UnreadableFileEndsTheProgramAsAnUnreadableListDoes) {
    fs::create_directory(run_.Data() / "JIGYOSYO.CSV");
    Start();
    ASSERT_EQ(run_.Presenter().messages.size(), 1u);
    EXPECT_NE(run_.Presenter().messages[0].text.find(u"EFOpenError"), std::u16string::npos);
    EXPECT_TRUE(Application->Terminated());
}

}  // namespace
