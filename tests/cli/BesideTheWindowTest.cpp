// The real companion executable in a folder where the window runs: it shares
// the window's list and cache, and the cache stays until the last one ends.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "postal/SearchProgram.h"
#include "support/TestSupport.h"

namespace {

using testing_support::ListLine;
using testing_support::RunFolder;
namespace fs = std::filesystem;

struct Finished {
    int status;
    std::string out;
};

// Runs a shell command line of our own making and gathers its output.
Finished RunCommand(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string out;
    std::array<char, 4096> buffer;
    for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0;) {
        out.append(buffer.data(), got);
    }
    const int status = ::pclose(pipe.release());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(BesideTheWindow, CompanionSharesTheCacheOfAWindowOnTheSameFolder) {
    RunFolder run;
    run.WriteList({ListLine("4520961", "愛知県", "清須市", "春日明河原"),
                   ListLine("0640941", "北海道", "札幌市中央区", "旭ケ丘")});
    // The executable finds the list beside itself.
    const fs::path program = run.Root() / "nupika-lookup";
    fs::copy_file(NUPIKA_LOOKUP, program);
    const std::string command = "'" + program.string() + "' ";

    auto window = std::make_unique<SearchProgram>(0);  // the window's own store
    window->BuildPrefectureFiles();
    const Finished one = RunCommand(command + "4520961 0640941 2>&1");
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.out, "4520961\t愛知県清須市春日明河原\n0640941\t北海道札幌市中央区旭ケ丘\n");
    // The companion ended first: the window's lookups still find their files.
    ASSERT_TRUE(fs::exists(run.Cache() / "北海道.dat"));
    EXPECT_EQ(testing_support::U(window->GetAddresses("0640941")), "北海道札幌市中央区旭ケ丘");
    EXPECT_TRUE(run.Presenter().messages.empty());

    window.reset();
    EXPECT_FALSE(fs::exists(run.Cache()));
    // Alone, the companion removes the cache itself.
    EXPECT_EQ(RunCommand(command + "9999999 2>/dev/null").status, 1);
    EXPECT_FALSE(fs::exists(run.Cache()));
}

// The companion copied into the run folder, as a command line to start it with.
std::string Companion(const fs::path& folder) {
    const fs::path program = folder / "nupika-lookup";
    fs::copy_file(NUPIKA_LOOKUP, program);
    return "'" + program.string() + "' ";
}

// The command given three codes, one a line, as a run that goes on to the
// cache: a code or two are answered straight from the list.
std::string WithCodes(const std::string& command, const std::string& a, const std::string& b,
                      const std::string& c) {
    return "printf '%s\\n' " + a + " " + b + " " + c + " | " + command;
}

// A window runs on one list; a newer edition replaces it; a companion started
// then answers from the newer list, and the window from its own.
TEST(BesideTheWindow, CompanionOnANewerListAnswersFromItAndTheWindowKeepsItsOwn) {
    RunFolder run;
    run.WriteList({ListLine("3994501", "長野県", "上伊那郡", "旧町")});
    const std::string command = Companion(run.Root());
    auto window = std::make_unique<SearchProgram>(0);
    window->BuildPrefectureFiles();
    const std::string before = testing_support::ReadFile(run.Cache() / "長野県.dat");

    run.WriteList({ListLine("3994502", "長野県", "上伊那郡", "新町")});
    const Finished looked =
        RunCommand(WithCodes(command, "3994503", "3994501", "3994502") + "2>&1");
    EXPECT_EQ(looked.status, 1);
    EXPECT_EQ(looked.out,
              "nupika-lookup: 1 行目: 3994503: 該当するデータが見つかりませんでした！\n"
              "nupika-lookup: 2 行目: 3994501: 該当するデータが見つかりませんでした！\n"
              "3994502\t長野県上伊那郡新町\n");
    EXPECT_EQ(testing_support::ReadFile(run.Cache() / "長野県.dat"), before);
    EXPECT_EQ(testing_support::U(window->GetAddresses("3994501")), "長野県上伊那郡旧町");
    EXPECT_EQ(testing_support::U(window->GetAddresses("3994502")), "該当なし！");
    window.reset();
    EXPECT_FALSE(fs::exists(run.Cache()));
}

// Where the file system keeps no locks, the companion works from memory: its
// answers, and the window's cache left as it is.
TEST(BesideTheWindow, CompanionThatCannotLockAnswersFromMemory) {
    RunFolder run;
    run.WriteList({ListLine("1000001", "東京都", "千代田区", "千代田")});
    const std::string command = Companion(run.Root());
    auto window = std::make_unique<SearchProgram>(0);
    window->BuildPrefectureFiles();
    const std::string before = testing_support::ReadFile(run.Cache() / "東京都.dat");

    const Finished looked = RunCommand(
        WithCodes(
            "LD_PRELOAD='" NUPIKA_NO_LOCKS "' ASAN_OPTIONS=verify_asan_link_order=0 " + command,
            "1000001", "1000001", "1000001") +
        "2>&1");
    EXPECT_EQ(looked.status, 0) << looked.out;
    EXPECT_EQ(looked.out,
              "1000001\t東京都千代田区千代田\n1000001\t東京都千代田区千代田\n"
              "1000001\t東京都千代田区千代田\n");
    EXPECT_EQ(testing_support::ReadFile(run.Cache() / "東京都.dat"), before);
    EXPECT_EQ(testing_support::U(window->GetAddresses("1000001")), "東京都千代田区千代田");
    EXPECT_TRUE(run.Presenter().messages.empty());
}

// A program folder whose name code page 932 cannot hold: the companion reads
// and removes in its own folder, never in the one of "?" beside it.
TEST(BesideTheWindow, CompanionInAFolderThatCodePage932CannotNameStaysInIt) {
    RunFolder run;
    const fs::path own = run.Root() / "pé";
    const fs::path lookalike = run.Root() / "p?";
    for (const auto& [folder, town] : {std::pair{own, "本物"}, std::pair{lookalike, "偽物"}}) {
        fs::create_directories(folder / "data");
        testing_support::WriteFile(folder / "data" / "KEN_ALL.CSV",
                                   testing_support::A(ListLine("0130310", "秋田県", "市", town)));
    }
    fs::create_directory(lookalike / "data" / "prefectures");
    testing_support::WriteFile(lookalike / "data" / "prefectures" / "mine.txt", "mine");
    const Finished found = RunCommand(Companion(own) + "0130310 2>&1");
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(found.out, "0130310\t秋田県市本物\n");
    EXPECT_FALSE(fs::exists(own / "data" / "prefectures"));
    EXPECT_EQ(testing_support::ReadFile(lookalike / "data" / "prefectures" / "mine.txt"), "mine");
}

// A cache that cannot be removed at the end is said on standard error; the
// status stays what the lookups made it.
TEST(BesideTheWindow, CompanionSaysWhenItsCacheCannotBeRemoved) {
    RunFolder run;
    run.WriteList({ListLine("0600001", "北海道", "札幌市", "北"),
                   ListLine("0600002", "北海道", "札幌市", "南"),
                   ListLine("0600003", "北海道", "札幌市", "東")});
    const std::string command = Companion(run.Root());
    // Put into the cache by someone else once it is made, and not removable.
    const std::string cache = "'" + run.Cache().string() + "'";
    const std::string stuck = "{ printf '0600001\\n0600002\\n0600003\\n'; until [ -e " + cache +
                              "/*.dat ]; do sleep 0.05; done; mkdir " + cache + "/stuck; touch " +
                              cache + "/stuck/x; chmod 555 " + cache + "/stuck; } | ";
    // Root would remove it all the same: run without the rights to pass over
    // permissions.
    const std::string asUser =
        ::geteuid() == 0 ? "setpriv --bounding-set=-dac_override,-dac_read_search,-fowner " : "";
    const Finished ended =
        RunCommand("timeout -s KILL 60 sh -c \"" + stuck + asUser + command + "\" 2>&1 >/dev/null");
    EXPECT_EQ(ended.status, 0);
    EXPECT_EQ(ended.out,
              "nupika-lookup: フォルダー「" + run.Cache().string() +
                  "」を削除できません（Permission denied）。"
                  "ほかのヌピカが動いていなければ、このフォルダーは削除してかまいません\n");
    fs::permissions(run.Cache() / "stuck", fs::perms::owner_all);
}

// A code or two are answered from the list itself: the cache folder is
// neither made nor removed, so a data folder the companion cannot write into
// does not stop it, and a cache that someone left there stays as it is.
TEST(BesideTheWindow, ASingleCodeNeitherMakesNorRemovesTheCache) {
    RunFolder run;
    run.WriteList({ListLine("0600001", "北海道", "札幌市", "北")});
    const std::string command = Companion(run.Root());
    const std::string asUser =
        ::geteuid() == 0 ? "setpriv --bounding-set=-dac_override,-dac_read_search,-fowner " : "";
    fs::permissions(run.Data(), fs::perms::owner_read | fs::perms::owner_exec);
    const Finished readOnly = RunCommand(asUser + command + "0600001 2>&1");
    fs::permissions(run.Data(), fs::perms::owner_all);
    EXPECT_EQ(readOnly.status, 0) << readOnly.out;
    EXPECT_EQ(readOnly.out, "0600001\t北海道札幌市北\n");
    EXPECT_FALSE(fs::exists(run.Cache()));

    fs::create_directories(run.Cache());
    testing_support::WriteFile(run.Cache() / "mine.txt", "mine");
    for (const std::string& input : {command + "0600001", "echo 0600001 | " + command}) {
        const Finished found = RunCommand(input + " 2>&1");
        EXPECT_EQ(found.status, 0) << found.out;
        EXPECT_EQ(found.out, "0600001\t北海道札幌市北\n");
        EXPECT_EQ(testing_support::ReadFile(run.Cache() / "mine.txt"), "mine");
    }
}

}  // namespace
