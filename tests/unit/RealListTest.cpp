// The store on Japan Post's real national list.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "postal/CodeIndex.h"
#include "postal/SearchProgram.h"
#include "support/TestSupport.h"

namespace {

using testing_support::A;
using testing_support::RunFolder;
using testing_support::U;
namespace fs = std::filesystem;

class RealList : public testing::Test {
  protected:
    // The store is built once for the whole suite; without a real list the pointers stay null, and
    // REQUIRE_REAL_LIST in SetUp guards every test before it touches them.
    static void SetUpTestSuite() {
        if (testing_support::RealListPath().empty()) {
            return;
        }
        run_ = new RunFolder;
        // The list is copied in before the store is constructed, because the constructor reads the
        // list.
        run_->CopyList(testing_support::RealListPath());
        store_ = new SearchProgram(0);
        names_ = new AnsiString(store_->BuildPrefectureFiles());
    }
    static void TearDownTestSuite() {
        // The store is deleted before the check below, because its destruction removes the cache,
        // and the check must come before run_ goes.
        delete names_;
        delete store_;
        if (run_ != nullptr) {
            EXPECT_FALSE(fs::exists(run_->Cache())) << "the cache outlived the store";
        }
        delete run_;
        names_ = nullptr;
        store_ = nullptr;
        run_ = nullptr;
    }
    void SetUp() override { REQUIRE_REAL_LIST(); }

    static RunFolder* run_;
    static SearchProgram* store_;
    static AnsiString* names_;
};

RunFolder* RealList::run_ = nullptr;
SearchProgram* RealList::store_ = nullptr;
AnsiString* RealList::names_ = nullptr;

TEST_F(RealList, SplitsIntoFortySevenPrefectureFilesHoldingEveryRecord) {
    EXPECT_TRUE(run_->Presenter().messages.empty());
    int files = 0;
    int records = 0;
    for (const auto& entry : fs::directory_iterator(run_->Cache())) {
        EXPECT_EQ(entry.path().extension(), ".dat") << entry.path();
        ++files;
        TStringList list;
        // LoadFromFile takes a wide path, so the UTF-8 file name is converted first.
        list.LoadFromFile(Utf8ToWide(entry.path().string()));
        records += list.Count();
    }
    EXPECT_EQ(files, 47);
    EXPECT_EQ(records, 124825);
    EXPECT_EQ(store_->PrefIndex.Count(), 47);
}

TEST_F(RealList, NamesComeInListOrder) {
    const std::string names = U(*names_);
    EXPECT_EQ(names.substr(0, names.find('\n')), "北海道");
    EXPECT_TRUE(names.ends_with("鹿児島県\n沖縄県\n"));
    EXPECT_EQ(std::count(names.begin(), names.end(), '\n'), 47);
    EXPECT_LT(names.find("東京都"), names.find("大阪府"));
}

TEST_F(RealList, EveryCodeIsFoundInItsOwnPrefecture) {
    // Every record's code must lie in the index range of its prefecture run,
    // which is what lets the code lookup reach it; checked for every record.
    std::map<AnsiString, std::set<AnsiString>> prefecturesByCode;
    TStringList fields;
    TStringList index;
    int run = -1;
    AnsiString current;
    AnsiString lowest;
    AnsiString highest;
    // Records are walked in store order, and each change of prefecture moves to the next PrefIndex
    // line, "lowest,highest,name"; this holds only if the runs appear in the same order as the
    // index lines.
    for (int i = 0; i < store_->AllRecords.Count(); ++i) {
        fields.SetCommaText(store_->AllRecords.Strings(i));
        const AnsiString code = WideToAnsi(fields.Strings(2));
        const AnsiString prefecture = WideToAnsi(fields.Strings(6));
        if (prefecture != current) {
            current = prefecture;
            index.SetCommaText(store_->PrefIndex.Strings(++run));
            lowest = WideToAnsi(index.Strings(0));
            highest = WideToAnsi(index.Strings(1));
            ASSERT_EQ(WideToAnsi(index.Strings(2)), prefecture);
        }
        // Both ends of the range are inclusive.
        ASSERT_TRUE(CompareAnsi(lowest, code) <= 0 && CompareAnsi(code, highest) <= 0)
            << code << " outside the range of " << U(prefecture);
        // A set, because one code can belong to more than one prefecture.
        prefecturesByCode[code].insert(prefecture);
    }
    // The lookup itself for every 150th distinct code (several hundred, across
    // every prefecture): a full pass of all codes takes minutes.
    int n = 0;
    // The map holds codes in ascending order, so taking every 150th spreads the samples over the
    // whole code range.
    for (const auto& [code, prefectures] : prefecturesByCode) {
        if (n++ % 150 != 0) {
            continue;
        }
        const AnsiString found = store_->GetAddresses(code);
        for (const auto& prefecture : prefectures) {
            // The answer joins lines with \r\n and each line begins with its prefecture, so a
            // match is either at the start or right after a line break.
            EXPECT_TRUE(found.starts_with(prefecture) ||
                        found.find("\r\n" + prefecture) != AnsiString::npos)
                << code << " not found in " << U(prefecture);
        }
    }
}

TEST_F(RealList, CodeWithManyAddressesGivesOneLineEach) {
    const std::string result = U(store_->GetAddresses("4520961"));
    // 65 newlines mean 66 lines, and the answer does not end with a line break.
    EXPECT_EQ(std::count(result.begin(), result.end(), '\n'), 65);
    EXPECT_FALSE(result.ends_with("\r\n"));
    EXPECT_EQ(U(store_->GetAddresses("0600000")), "北海道札幌市中央区（町域不明）");
}

TEST_F(RealList, AddressModeFindsTheCodeOfATown) {
    // The 19 bytes are the six three-byte UTF-8 characters of the first city plus its newline.
    EXPECT_EQ(U(store_->GetCities(A("北海道"))).substr(0, 19), "札幌市中央区\n");
    EXPECT_EQ(U(store_->GetPostalCode(A("札幌市中央区"), A("旭ケ丘"))), "0640941");
    const std::string towns = U(store_->GetTowns(A("札幌市中央区")));
    EXPECT_EQ(towns.substr(0, towns.find('\n')), "以下に登録がない場合");
}

// The prefecture, city and town area of each line, by code, in list order.
std::map<AnsiString, std::vector<std::u16string>> AddressesByCode(const TStringList& lines) {
    std::map<AnsiString, std::vector<std::u16string>> byCode;
    TStringList fields;
    for (int i = 0; i < lines.Count(); ++i) {
        // Fields 2 and 6 to 8 are the code, prefecture, city and town area; the vector keeps
        // duplicates in list order.
        fields.SetCommaText(lines.Strings(i), 9);
        byCode[WideToAnsi(fields.Strings(2))].push_back(
            fields.Strings(6) + u"," + fields.Strings(7) + u"," + fields.Strings(8));
    }
    return byCode;
}

TEST_F(RealList, Utf8EditionGivesTheSameAnswerForEveryCodeBothEditionsWriteAlike) {
    if (testing_support::RealUtf8ListPath().empty()) {
        GTEST_SKIP() << "utf_ken_all.zip is absent from ../shared/data: UTF-8 edition test skipped";
    }
    // The codes to compare: those whose lines read the same in the UTF-8
    // edition turned into code page 932 (as iconv turns it) as in the code page
    // 932 edition. The rest are long town areas that the code page 932
    // edition cuts over several lines.
    TStringList converted;
    // Turning the decoded UTF-8 text into code page 932 and back makes the characters that 932
    // cannot hold come out as they do in the 932 edition.
    converted.SetText(AnsiToWide(
        WideToAnsi(Utf8ToWide(testing_support::ReadFile(testing_support::RealUtf8ListPath())))));
    TStringList original;
    original.LoadFromFile(Utf8ToWide(testing_support::RealListPath()));
    const auto expected = AddressesByCode(original);
    const auto fromUtf8 = AddressesByCode(converted);

    RunFolder utf8Run;
    utf8Run.CopyList(testing_support::RealUtf8ListPath());
    SearchProgram utf8Store(0);
    // The UTF-8 edition must name the same prefectures, in the same order, as the 932 edition.
    EXPECT_EQ(utf8Store.BuildPrefectureFiles(), *names_);
    EXPECT_TRUE(utf8Run.Presenter().messages.empty());
    const CodeIndex utf8Answers(utf8Store);
    const CodeIndex answers(*store_);
    std::size_t compared = 0;
    for (const auto& [code, addresses] : expected) {
        const auto same = fromUtf8.find(code);
        // Codes missing from the UTF-8 edition, or whose lines differ there, are left out.
        if (same == fromUtf8.end() || same->second != addresses) {
            continue;
        }
        ASSERT_EQ(U(utf8Answers.Addresses(code)), U(answers.Addresses(code))) << code;
        // The store's own lookup, for some of them.
        if (compared++ % 500 == 0) {
            ASSERT_EQ(U(utf8Store.GetAddresses(code)), U(store_->GetAddresses(code))) << code;
        }
    }
    // The threshold keeps the comparison from passing while checking only a few codes.
    EXPECT_GT(compared, 120000u);
}

}  // namespace
