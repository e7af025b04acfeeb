// Loading the national list, splitting it into the prefecture cache, and
// removing the cache again.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "postal/SearchProgram.h"
#include "support/SplitOutcome.h"
#include "support/TestSupport.h"

namespace {

using split_outcome::Path;
using testing_support::A;
using testing_support::ListLine;
using testing_support::OfficeLine;
using testing_support::ReadFile;
using testing_support::RunFolder;
using testing_support::U;
namespace fs = std::filesystem;

std::vector<std::string> IndexLines(const SearchProgram& store) {
    std::vector<std::string> lines;
    for (int i = 0; i < store.PrefIndex.Count(); ++i) {
        lines.push_back(WideToUtf8(store.PrefIndex.Strings(i)));
    }
    return lines;
}

std::string CacheFile(const RunFolder& run, const std::string& prefecture) {
    return U(ReadFile(run.Cache() / (prefecture + ".dat")));
}

TEST(SearchProgram, SplitKeepsEachPrefecturesOwnCodeRangeAndRecords) {
    RunFolder run;
    run.WriteList({
        ListLine("0600005", "北海道", "札幌市", "中央"),
        ListLine("0600001", "北海道", "札幌市", "北"),
        ListLine("0990009", "北海道", "函館市", "南"),
        ListLine("0300000", "青森県", "青森市", "以下に掲載がない場合"),
        ListLine("0390000", "青森県", "青森市", "東以下に掲載がない場合と以下に掲載がない場合"),
    });
    SearchProgram store(0);
    EXPECT_EQ(U(store.BuildPrefectureFiles()), "北海道\n青森県\n");
    EXPECT_EQ(IndexLines(store),
              (std::vector<std::string>{"0600001,0990009,北海道", "0300000,0390000,青森県"}));
    EXPECT_EQ(CacheFile(run, "北海道"),
              "0600005,札幌市,中央\r\n0600001,札幌市,北\r\n0990009,函館市,南\r\n");
    EXPECT_EQ(CacheFile(run, "青森県"),
              "0300000,青森市,以下に登録がない場合\r\n"
              "0390000,青森市,東以下に登録がない場合と以下に登録がない場合\r\n");
    // The files are code page 932 without a byte-order mark.
    EXPECT_EQ(ReadFile(run.Cache() / "北海道.dat").substr(0, 3), "060");
    EXPECT_TRUE(run.Presenter().messages.empty());
    EXPECT_FALSE(Application->Terminated());
}

TEST(SearchProgram, RepeatedRunsSingleRecordsAndEqualCodesEachGetTheirOwnIndexLine) {
    RunFolder run;
    run.WriteList({
        ListLine("1000001", "東京都", "千代田区", "一"),
        ListLine("1000001", "東京都", "千代田区", "二"),
        ListLine("5000000", "岐阜県", "岐阜市", "一"),
        ListLine("1900000", "東京都", "立川市", "一"),
    });
    SearchProgram store(0);
    EXPECT_EQ(U(store.BuildPrefectureFiles()), "東京都\n岐阜県\n東京都\n");
    EXPECT_EQ(IndexLines(store),
              (std::vector<std::string>{"1000001,1000001,東京都", "5000000,5000000,岐阜県",
                                        "1900000,1900000,東京都"}));
    // The second run of a prefecture rewrites its file.
    EXPECT_EQ(CacheFile(run, "東京都"), "1900000,立川市,一\r\n");
    EXPECT_EQ(store.PrefRecords.Count(), 1);
}

TEST(SearchProgram, EmptyListWritesTheNamelessFileAndAnIndexLineOfCommas) {
    RunFolder run;
    run.WriteListBytes("");
    SearchProgram store(0);
    EXPECT_EQ(store.BuildPrefectureFiles(), "");
    EXPECT_TRUE(fs::exists(run.Cache() / ".dat"));
    EXPECT_EQ(IndexLines(store), std::vector<std::string>{",,"});
    EXPECT_TRUE(run.Presenter().messages.empty());
}

TEST(SearchProgram, MissingListShowsTheFatalBoxWithoutOwnerAndCarriesOn) {
    RunFolder run;
    SearchProgram store(77);
    ASSERT_EQ(run.Presenter().messages.size(), 1u);
    const auto& box = run.Presenter().messages[0];
    EXPECT_EQ(box.owner, 0u);
    EXPECT_EQ(box.caption, u"例外 - ヌピカ");
    EXPECT_NE(box.text.find(u"KEN_ALL.CSV"), std::u16string::npos);
    EXPECT_NE(
        box.text.find(u"\n\n例外（EFOpenError）が発生したため、アプリケーションを終了します！"),
        std::u16string::npos);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(store.AllRecords.Count(), 0);
    EXPECT_EQ(store.BuildPrefectureFiles(), "");
}

TEST(SearchProgram, MissingDataFolderFailsTheFirstSaveAndStillAddsTheIndexLine) {
    RunFolder run;
    run.WriteList({ListLine("0600001", "北海道", "札幌市", "北"),
                   ListLine("0300000", "青森県", "青森市", "東")});
    SearchProgram store(5);
    fs::remove_all(run.Data());
    // The save that fails comes before 青森県 is named.
    EXPECT_EQ(U(store.BuildPrefectureFiles()), "北海道\n");
    ASSERT_EQ(run.Presenter().messages.size(), 1u);
    EXPECT_EQ(run.Presenter().messages[0].owner, 0u);
    EXPECT_NE(run.Presenter().messages[0].text.find(u"EFCreateError"), std::u16string::npos);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(IndexLines(store), std::vector<std::string>{"0600001,0600001,北海道"});
    EXPECT_FALSE(fs::exists(run.Data()));
}

TEST(SearchProgram, ShortLineStopsTheSplitAfterCountingItsCode) {
    RunFolder run;
    run.WriteList({
        ListLine("0600005", "北海道", "札幌市", "中央"),
        "01101,\"060  \",\"0600001\",\"ｶﾅ\",\"ｶﾅ\",\"ｶﾅ\",\"北海道\",\"札幌市\"",  // 8 fields
        ListLine("0300000", "青森県", "青森市", "東"),
    });
    SearchProgram store(0);
    EXPECT_EQ(U(store.BuildPrefectureFiles()), "北海道\n");
    ASSERT_EQ(run.Presenter().messages.size(), 1u);
    EXPECT_NE(run.Presenter().messages[0].text.find(u"EStringListError"), std::u16string::npos);
    EXPECT_EQ(IndexLines(store), std::vector<std::string>{"0600001,0600005,北海道"});
    // Nothing of the unfinished prefecture was saved; its gathered record stays in memory.
    EXPECT_FALSE(fs::exists(run.Cache() / "北海道.dat"));
    EXPECT_EQ(store.PrefRecords.Count(), 1);
}

TEST(SearchProgram, DestructionRemovesTheCacheButNothingElse) {
    RunFolder run;
    run.WriteList({ListLine("0600001", "北海道", "札幌市", "北")});
    {
        SearchProgram store(0);
        store.BuildPrefectureFiles();
        testing_support::WriteFile(run.Cache() / "stray.txt", "x");
        ASSERT_TRUE(fs::exists(run.Cache() / "北海道.dat"));
    }
    EXPECT_FALSE(fs::exists(run.Cache()));
    EXPECT_TRUE(fs::exists(run.Data() / "KEN_ALL.CSV"));
}

TEST(SearchProgram, CacheLeftByAKilledRunIsOverwritten) {
    RunFolder run;
    run.WriteList({ListLine("0600001", "北海道", "札幌市", "北")});
    fs::create_directory(run.Cache());
    testing_support::WriteFile(run.Cache() / "北海道.dat", "stale\r\n");
    SearchProgram store(0);
    store.BuildPrefectureFiles();
    EXPECT_EQ(CacheFile(run, "北海道"), "0600001,札幌市,北\r\n");
    EXPECT_TRUE(run.Presenter().messages.empty());
}

TEST(SearchProgram, ListWithByteOrderMarkSplitsLikeThePlainOne) {
    RunFolder run;
    const std::string line = ListLine("0600001", "北海道", "札幌市", "北");
    testing_support::WriteFile(run.Data() / "KEN_ALL.CSV", "\xEF\xBB\xBF" + line + "\r\n");
    SearchProgram store(0);
    EXPECT_EQ(U(store.BuildPrefectureFiles()), "北海道\n");
    EXPECT_EQ(CacheFile(run, "北海道"), "0600001,札幌市,北\r\n");
}

TEST(SearchProgram, Utf8ListWithoutMarkGivesAllThatItsCodePage932FormGives) {
    // Two prefectures, the phrases the split and the lookup rewrite, full-width
    // kana, and the characters code page 932 writes in another form (〜 −) or
    // cannot write at all (é 😀), with each kind of line end.
    const std::string utf8 =
        ListLine("0600000", "北海道", "札幌市中央区", "以下に掲載がない場合") + "\r\n" +
        ListLine("0640941", "北海道", "札幌市中央区", "旭ケ丘（１〜４丁目）") + "\n" +
        ListLine("0640942", "北海道", "札幌市中央区", "伏見（４００−２番地）") + "\r" +
        ListLine("0300000", "青森県", "青森市", "ホテル・é😀（次のビルを除く）") + "\r\n";
    const split_outcome::Outcome fromUtf8 = split_outcome::Run(utf8, Path::AsLoaded);
    EXPECT_EQ(fromUtf8, split_outcome::Run(WideToAnsi(Utf8ToWide(utf8)), Path::AsLoaded));
    EXPECT_EQ(fromUtf8, split_outcome::Run(utf8, Path::Decoded));
    EXPECT_EQ(U(fromUtf8.names), "北海道\n青森県\n");
    EXPECT_EQ(U(fromUtf8.cache.at("北海道.dat")),
              "0600000,札幌市中央区,以下に登録がない場合\r\n"
              "0640941,札幌市中央区,旭ケ丘（１～４丁目）\r\n"
              "0640942,札幌市中央区,伏見（４００－２番地）\r\n");
    EXPECT_TRUE(fromUtf8.boxes.empty());
    EXPECT_EQ(std::vector<AnsiString>(fromUtf8.answers.end() - 4, fromUtf8.answers.end()),
              (std::vector<AnsiString>{A("北海道札幌市中央区（町域不明）"),
                                       A("北海道札幌市中央区伏見（４００－２番地）"),
                                       A("青森県青森市ホテル・??"), A("青森県青森市ホテル・??")}));
}

TEST(SearchProgram, CopiesOnOneFolderShareTheCacheAndTheLastToEndRemovesIt) {
    RunFolder run;
    run.WriteList({ListLine("0600001", "北海道", "札幌市", "北")});
    auto first = std::make_unique<SearchProgram>(0);
    first->BuildPrefectureFiles();
    {
        // Another copy starts and ends while the first runs.
        SearchProgram brief(0);
        brief.BuildPrefectureFiles();
    }
    ASSERT_TRUE(fs::exists(run.Cache() / "北海道.dat"));
    auto last = std::make_unique<SearchProgram>(0);
    last->BuildPrefectureFiles();
    first.reset();
    EXPECT_EQ(U(last->GetCities(A("北海道"))), "札幌市\n");
    EXPECT_TRUE(run.Presenter().messages.empty());
    last.reset();
    EXPECT_FALSE(fs::exists(run.Cache()));
}

std::set<fs::path> Entries(const fs::path& folder) {
    std::set<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder)) {
        entries.insert(entry.path());
    }
    return entries;
}

TEST(SearchProgram, UnknownProgramFolderReportsEveryFileStepAndTouchesNoFolder) {
    RunFolder run;
    run.WriteList({ListLine("0600001", "北海道", "札幌市", "北")});
    // A name without a folder: nothing says where the program lives, and a
    // path built on the empty folder would point into the root.
    Application->OverrideExeName("nupika");
    const auto rootBefore = Entries("/");
    const auto hereBefore = Entries(fs::current_path());
    {
        SearchProgram store(9);
        EXPECT_EQ(store.AppDir, "");
        EXPECT_EQ(store.BuildPrefectureFiles(), "");
        EXPECT_EQ(store.GetCities(A("北海道")), "");
    }
    const auto& boxes = run.Presenter().messages;
    const std::vector<std::pair<WindowHandle, std::u16string>> expected = {
        {0, u"EFOpenError"}, {0, u"EFCreateError"}, {9, u"EFOpenError"}};
    ASSERT_EQ(boxes.size(), expected.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i].owner, expected[i].first);
        EXPECT_NE(boxes[i].text.find(u"このプログラムのフォルダーがわからない"),
                  std::u16string::npos);
        EXPECT_NE(boxes[i].text.find(expected[i].second), std::u16string::npos);
    }
    EXPECT_EQ(Entries("/"), rootBefore);
    EXPECT_EQ(Entries(fs::current_path()), hereBefore);
    EXPECT_FALSE(fs::exists(run.Cache()));
}

// A program folder whose name code page 932 cannot hold (or that is no
// UTF-8 at all) is still the folder whose list is read and whose cache goes:
// not the folder of "?" that its 932 form names.
TEST(SearchProgram, AnyProgramFolderTheFileSystemCanNameIsTheOneUsed) {
    for (const std::string name : {"pé", "한글", "😀", "p\xE9"}) {
        SCOPED_TRACE(name);
        RunFolder run;
        const fs::path own = run.Root() / name;
        const fs::path lookalike =
            run.Root() / WideToUtf8(AnsiToWide(WideToAnsi(Utf8ToWide(name))));
        for (const auto& [folder, town] : {std::pair{own, "本物"}, std::pair{lookalike, "偽物"}}) {
            fs::create_directories(folder / "data" / "prefectures");
            testing_support::WriteFile(folder / "data" / "KEN_ALL.CSV",
                                       A(ListLine("0130310", "秋田県", "市", town)) + "\r\n");
            testing_support::WriteFile(
                folder / "data" / "JIGYOSYO.CSV",
                A(OfficeLine("0138799", town, "秋田県", "市", "町", "１")) + "\r\n");
        }
        testing_support::WriteFile(lookalike / "data" / "prefectures" / "mine.txt", "mine");
        fs::remove(own / "data" / "prefectures");
        Application->OverrideExeName((own / "nupika").string());
        {
            SearchProgram store(0);
            EXPECT_EQ(store.AppPath(), own.string());
            EXPECT_EQ(U(store.BuildPrefectureFiles()), "秋田県\n");
            EXPECT_EQ(U(store.GetAddresses("0130310")), "秋田県市本物");
            EXPECT_EQ(U(store.GetAddresses("0138799")), "秋田県市町１　本物");
            EXPECT_TRUE(fs::exists(own / "data" / "prefectures" / "秋田県.dat"));
            EXPECT_TRUE(run.Presenter().messages.empty());
        }
        EXPECT_FALSE(fs::exists(own / "data" / "prefectures"));
        EXPECT_EQ(ReadFile(lookalike / "data" / "prefectures" / "mine.txt"), "mine");
        EXPECT_FALSE(fs::exists(lookalike / "data" / "prefectures" / "秋田県.dat"));
    }
}

// Each cache file's bytes and identity, to tell that nobody wrote them again.
std::map<std::string, std::pair<fs::file_time_type, std::string>> Snapshot(const fs::path& cache) {
    std::map<std::string, std::pair<fs::file_time_type, std::string>> files;
    for (const auto& entry : fs::directory_iterator(cache)) {
        files[entry.path().filename().string()] = {entry.last_write_time(), ReadFile(entry.path())};
    }
    return files;
}

// A second copy beside the owner keeps its cache in memory: the same answers,
// and the owner's folder is neither written nor removed by it.
TEST(SearchProgram, ASecondCopyAnswersFromMemoryAndLeavesTheOwnersCacheAlone) {
    RunFolder run;
    run.WriteList({ListLine("0600001", "北海道", "札幌市", "北"),
                   ListLine("0300000", "青森県", "青森市", "以下に掲載がない場合")});
    SearchProgram owner(0);
    owner.BuildPrefectureFiles();
    ASSERT_TRUE(owner.OwnsCache());
    const auto before = Snapshot(run.Cache());
    {
        SearchProgram second(0);
        EXPECT_EQ(U(second.BuildPrefectureFiles()), "北海道\n青森県\n");
        EXPECT_FALSE(second.OwnsCache());
        EXPECT_EQ(U(second.GetCities(A("青森県"))), "青森市\n");
        EXPECT_EQ(U(second.GetPostalCode(A("青森市"), A("以下に登録がない場合"))), "0300000");
        EXPECT_EQ(U(second.GetAddresses("0300000")), "青森県青森市（町域不明）");
        EXPECT_EQ(Snapshot(run.Cache()), before);
    }
    EXPECT_EQ(Snapshot(run.Cache()), before);
    EXPECT_EQ(U(owner.GetAddresses("0600001")), "北海道札幌市北");
    EXPECT_TRUE(run.Presenter().messages.empty());
}

// A newer edition put in place while a copy runs: a copy started then answers
// from its own list, the running one from its own, and neither is refused.
TEST(SearchProgram, ACopyOnANewerListAnswersFromItAndTheRunningCopyFromItsOwn) {
    RunFolder run;
    run.WriteList({ListLine("3994501", "長野県", "市", "旧町")});
    SearchProgram running(0);
    running.BuildPrefectureFiles();
    const auto before = Snapshot(run.Cache());
    // Written beside it and renamed into place, as an update does.
    testing_support::WriteFile(run.Data() / "new.csv",
                               A(ListLine("3994502", "長野県", "市", "新町")) + "\r\n");
    fs::rename(run.Data() / "new.csv", run.Data() / "KEN_ALL.CSV");
    {
        SearchProgram later(0);
        later.BuildPrefectureFiles();
        EXPECT_EQ(U(later.GetAddresses("3994502")), "長野県市新町");
        EXPECT_EQ(U(later.GetAddresses("3994501")), "該当なし！");
    }
    EXPECT_TRUE(run.Presenter().messages.empty());
    EXPECT_EQ(Snapshot(run.Cache()), before);
    EXPECT_EQ(U(running.GetAddresses("3994501")), "長野県市旧町");
    EXPECT_EQ(U(running.GetAddresses("3994502")), "該当なし！");
}

// A copy that cannot take the lock (here: the data folder is not readable to
// it) works from memory, without a box, and removes nothing at its end.
TEST(SearchProgram, ACopyWithoutTheLockWorksFromMemory) {
    RunFolder run;
    run.WriteList({ListLine("1000001", "東京都", "千代田区", "千代田")});
    SearchProgram running(0);
    running.BuildPrefectureFiles();
    fs::remove_all(run.Cache());
    {
        testing_support::FilePermissionsHold hold;
        fs::permissions(run.Data(), fs::perms::owner_write | fs::perms::owner_exec);
        {
            SearchProgram later(0);
            EXPECT_EQ(U(later.BuildPrefectureFiles()), "東京都\n");
            EXPECT_FALSE(later.OwnsCache());
            EXPECT_EQ(U(later.GetAddresses("1000001")), "東京都千代田区千代田");
        }
        fs::permissions(run.Data(), fs::perms::owner_all);
    }
    EXPECT_TRUE(run.Presenter().messages.empty());
    EXPECT_FALSE(fs::exists(run.Cache()));
}

// What a killed owner left (files of another list, a file of someone's, a
// folder) goes when the next owner makes the cache anew; its end removes the
// folder it made, and nothing that stands in its place instead.
TEST(SearchProgram, TheOwnerMakesTheCacheAnewAndRemovesOnlyTheFolderItMade) {
    RunFolder run;
    run.WriteList({ListLine("0600001", "北海道", "札幌市", "北")});
    fs::create_directories(run.Cache() / "old");
    testing_support::WriteFile(run.Cache() / "北海道.dat", "9999999,古,古\r\n");
    testing_support::WriteFile(run.Cache() / "沖縄県.dat", "9000000,古,古\r\n");
    {
        SearchProgram owner(0);
        owner.BuildPrefectureFiles();
        EXPECT_EQ(Snapshot(run.Cache()).size(), 1u);
        EXPECT_EQ(CacheFile(run, "北海道"), "0600001,札幌市,北\r\n");
        // Removed by hand, and another folder made in its place.
        fs::remove_all(run.Cache());
        fs::create_directory(run.Cache());
        testing_support::WriteFile(run.Cache() / "mine.txt", "mine");
    }
    EXPECT_EQ(ReadFile(run.Cache() / "mine.txt"), "mine");
    EXPECT_TRUE(run.Presenter().messages.empty());
}

// Where the data folder cannot be written to, the box names the folder's
// creation and its reason, not a cache file that was never the cause.
TEST(SearchProgram, UnwritableDataFolderNamesTheFoldersCreation) {
    RunFolder run;
    run.WriteList({ListLine("0600001", "北海道", "札幌市", "北")});
    fs::permissions(run.Data(),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    testing_support::FilePermissionsHold hold;
    SearchProgram store(0);
    EXPECT_EQ(U(store.BuildPrefectureFiles()), "北海道\n");
    ASSERT_EQ(run.Presenter().messages.size(), 1u);
    const std::u16string& box = run.Presenter().messages[0].text;
    EXPECT_NE(box.find(u"フォルダー「" + run.Cache().u16string() +
                       u"」を作成できません（Permission denied）"),
              std::u16string::npos)
        << WideToUtf8(box);
}

// The end tells its owner when the cache stays against its will.
TEST(SearchProgram, ACacheThatCannotBeRemovedIsToldToTheOwnerThatAsks) {
    RunFolder run;
    run.WriteList({ListLine("0600001", "北海道", "札幌市", "北")});
    std::vector<std::u16string> told;
    {
        testing_support::FilePermissionsHold hold;
        SearchProgram store(0);
        store.OnCacheLeft([&](const std::u16string& reason) { told.push_back(reason); });
        store.BuildPrefectureFiles();
        fs::permissions(run.Cache(),
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }
    EXPECT_TRUE(fs::exists(run.Cache() / "北海道.dat"));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(u"フォルダー「" + run.Cache().u16string() +
                           u"」を削除できません（Permission denied）"),
              std::u16string::npos)
        << WideToUtf8(told[0]);
    fs::permissions(run.Cache(), fs::perms::owner_all, fs::perm_options::add);
}

}  // namespace
