// Several copies of the program in one folder, as real processes: the first
// to split owns the cache folder, every other one works from memory, and none
// ever waits for another. Each process has a bound on how long it may take:
// one that outlives it is taken for hung.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CompanionHarness.h"
#include "postal/SearchProgram.h"
#include "support/TestSupport.h"

namespace {

using companion_harness::Companion;
using testing_support::A;
using testing_support::ListLine;
using testing_support::ReadFile;
using testing_support::RunFolder;
using testing_support::U;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Far beyond what a run of a few codes takes, even under the sanitizers.
constexpr auto kHung = 60s;

// Two codes of no address, read from input: the second one makes the run split
// its list, as a run that reads on does.
const std::string kSplitThen = "9999998\n9999999\n";

// Seventeen codes as arguments: more than are answered straight, so the run
// splits its list.
std::vector<std::string> SeventeenCodes(const std::string& code) {
    return std::vector<std::string>(17, code);
}

// The answer lines of a run of seventeen codes.
std::string SeventeenLines(const std::string& line) {
    std::string lines;
    for (int i = 0; i < 17; ++i) {
        lines += line;
    }
    return lines;
}

// Its exit status, once it has ended within the bound; -1 otherwise.
int ExitStatus(Companion& companion) {
    const auto status = companion.Wait(kHung);
    if (!status) {
        ADD_FAILURE() << "still running after " << kHung.count() << " s";
        return -1;
    }
    return WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
}

class TwoCopies : public testing::Test {
  protected:
    void SetUp() override {
        run_.WriteList({ListLine("0600001", "北海道", "札幌市", "北"),
                        ListLine("9000001", "沖縄県", "那覇市", "南")});
    }

    RunFolder run_;
    const std::string hokkaido_ = "0600001\t北海道札幌市北\n";
};

// A copy killed while it owned the cache left it behind, with a folder where
// a file should be (a full disk fails a save the same way). Two copies started
// together, again and again: neither waits for the other, each answers, and
// the cache goes with the last owner.
TEST_F(TwoCopies, CopiesStartedTogetherOverAKilledOwnersCacheNeverWaitOnEachOther) {
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        fs::create_directories(run_.Cache() / "沖縄県.dat");
        Companion first(run_, SeventeenCodes("0600001"));
        Companion second(run_, SeventeenCodes("0600001"));
        EXPECT_EQ(first.ReadAll(kHung), SeventeenLines(hokkaido_));
        EXPECT_EQ(second.ReadAll(kHung), SeventeenLines(hokkaido_));
        EXPECT_EQ(ExitStatus(first), 0) << first.Errors();
        EXPECT_EQ(ExitStatus(second), 0) << second.Errors();
        EXPECT_FALSE(fs::exists(run_.Cache()));
    }
}

// Copies started together while the list is replaced between them (by a new
// file renamed into place, as an update does), and owners killed: every copy
// answers from the list it read, and no file of the cache goes missing under
// a copy that still runs.
TEST_F(TwoCopies, CopiesOnTwoListsAndKilledOwnersKeepTheirAnswers) {
    const auto replaceList = [&](const std::string& town) {
        testing_support::WriteFile(run_.Data() / "new.csv",
                                   A(ListLine("0600001", "北海道", "札幌市", town)) + "\r\n");
        fs::rename(run_.Data() / "new.csv", run_.Data() / "KEN_ALL.CSV");
    };
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        replaceList("旧");
        // Reads its codes as they come: it lives on after its split.
        const std::string oldLine = "0600001\t北海道札幌市旧\n";
        Companion old(run_, {});
        old.Write(kSplitThen + "0600001\n");
        ASSERT_EQ(old.ReadLines(1, kHung), oldLine);
        replaceList("新");
        Companion fresh(run_, SeventeenCodes("0600001"));
        if (round % 2 == 1) {
            ::kill(old.Pid(), SIGKILL);  // the owner, killed: its cache stays
        }
        EXPECT_EQ(fresh.ReadAll(kHung), SeventeenLines("0600001\t北海道札幌市新\n"));
        EXPECT_EQ(ExitStatus(fresh), 0) << fresh.Errors();
        if (round % 2 == 0) {
            old.Write("0600001\n");
            EXPECT_EQ(old.ReadLines(2, kHung), oldLine + oldLine);
            old.CloseInput();
            EXPECT_EQ(ExitStatus(old), 1) << old.Errors();  // two codes of no address
            EXPECT_FALSE(fs::exists(run_.Cache()));
        } else {
            EXPECT_EQ(ExitStatus(old), 128 + SIGKILL);
        }
    }
}

// A window runs; the list is written over in place (cp new.csv KEN_ALL.CSV):
// a copy started then answers from what it reads, and never writes into the
// window's cache, whose answers stay the window's own.
TEST_F(TwoCopies, AListWrittenOverInPlaceNeverChangesARunningWindowsAnswers) {
    auto window = std::make_unique<SearchProgram>(0);
    window->BuildPrefectureFiles();
    const std::string before = ReadFile(run_.Cache() / "北海道.dat");
    run_.WriteList({ListLine("0600001", "北海道", "札幌市", "新")});
    Companion later(run_, SeventeenCodes("0600001"));
    EXPECT_EQ(later.ReadAll(kHung), SeventeenLines("0600001\t北海道札幌市新\n"));
    EXPECT_EQ(ExitStatus(later), 0) << later.Errors();
    EXPECT_EQ(ReadFile(run_.Cache() / "北海道.dat"), before);
    EXPECT_EQ(U(window->GetAddresses("0600001")), "北海道札幌市北");
}

// A run that answered its first code from one walk of the list, then needs
// the split for more, reads the list again: written over meanwhile, it says
// so, naming the list, rather than answer from a mix of two lists.
TEST_F(TwoCopies, ASecondWalkOfAListWrittenOverMeanwhileIsADataError) {
    Companion companion(run_, {});
    companion.Write("0600001\n");
    ASSERT_EQ(companion.ReadLines(1, kHung), hokkaido_);
    run_.WriteList({ListLine("0600001", "北海道", "札幌市", "別"),
                    ListLine("9000001", "沖縄県", "那覇市", "南")});
    companion.Write("9000001\n");
    companion.CloseInput();
    EXPECT_EQ(ExitStatus(companion), 2);
    EXPECT_EQ(companion.ReadAll(1s), hokkaido_);
    EXPECT_NE(companion.Errors().find((run_.Data() / "KEN_ALL.CSV").string() +
                                      "」が、読み込んだあとで書き換えられました"),
              std::string::npos)
        << companion.Errors();
}

// The cache folder of a running owner removed by hand, and a folder of
// someone's made in its place: a copy started then works from memory, goes on
// answering after the owner has ended, and the owner's end leaves the folder
// it did not make.
TEST_F(TwoCopies, AnOwnerEndingRemovesOnlyTheFolderItMade) {
    Companion owner(run_, {});
    owner.Write(kSplitThen + "0600001\n");
    ASSERT_EQ(owner.ReadLines(1, kHung), hokkaido_);
    ASSERT_TRUE(fs::exists(run_.Cache() / "北海道.dat"));
    fs::remove_all(run_.Cache());

    Companion later(run_, {});
    later.Write(kSplitThen + "0600001\n");
    ASSERT_EQ(later.ReadLines(1, kHung), hokkaido_);
    EXPECT_FALSE(fs::exists(run_.Cache()));
    fs::create_directory(run_.Cache());
    testing_support::WriteFile(run_.Cache() / "mine.txt", "mine");

    owner.CloseInput();
    EXPECT_EQ(ExitStatus(owner), 1) << owner.Errors();  // two codes of no address
    later.Write("9000001\n");
    EXPECT_EQ(later.ReadLines(2, kHung), hokkaido_ + "9000001\t沖縄県那覇市南\n");
    later.CloseInput();
    EXPECT_EQ(ExitStatus(later), 1) << later.Errors();
    EXPECT_EQ(ReadFile(run_.Cache() / "mine.txt"), "mine");
}

// A copy beside an owner meets a line far too long for a list as the owner
// does: by its number, in the one walk it makes, never holding it whole.
TEST_F(TwoCopies, ACopyBesideTheOwnerRefusesALineTooLongByItsNumber) {
    auto window = std::make_unique<SearchProgram>(0);
    window->BuildPrefectureFiles();
    run_.WriteListBytes(A(ListLine("0600001", "北海道", "札幌市", "北")) + "\r\n" +
                        std::string(std::size_t{64} << 20, 'x') + "\r\n");
    Companion refused(run_, SeventeenCodes("0600001"));
    EXPECT_EQ(ExitStatus(refused), 2);
    EXPECT_NE(refused.Errors().find("KEN_ALL.CSV の 2 行目：行が長すぎます"), std::string::npos)
        << refused.Errors();
#ifndef NUPIKA_SANITIZED
    // Without the sanitizers' shadow memory, an address space of 192 MiB
    // tells a copy that never holds the line from one that holds it whole
    // (64 MiB, and more while a buffer grows to it).
    std::string command = "prlimit --as=" + std::to_string(192 << 20) + " '" +
                          (run_.Root() / "nupika-lookup").string() + "'";
    for (const std::string& code : SeventeenCodes("0600001")) {
        command += " " + code;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> limited(::popen((command + " 2>&1").c_str(), "r"),
                                                  ::pclose);
    std::string out;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, limited.get())) > 0;) {
        out.append(buffer, got);
    }
    const int status = ::pclose(limited.release());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << out;
    EXPECT_NE(out.find("KEN_ALL.CSV の 2 行目：行が長すぎます"), std::string::npos) << out;
#endif
    EXPECT_EQ(U(window->GetAddresses("0600001")), "北海道札幌市北");
}

}  // namespace
