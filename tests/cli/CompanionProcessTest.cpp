// The real companion executable as a script meets it: a pipe that stays open,
// a writer that waits for each answer, a stop signal while it waits for
// input, an input it cannot read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CompanionHarness.h"
#include "support/TestSupport.h"

namespace {

using companion_harness::Companion;
using testing_support::ListLine;
using testing_support::RunFolder;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

class CompanionProcess : public testing::Test {
  protected:
    void SetUp() override {
        run_.WriteList({ListLine("0640941", "北海道", "札幌市中央区", "旭ケ丘"),
                        ListLine("4520961", "愛知県", "清須市", "春日明河原")});
    }

    // Sends the stop signal: the companion ends in time, as the signal ends
    // a process, for the shell to see; its cache goes with it.
    void StopAndExpectItsEnd(Companion& companion, int signal) const {
        ASSERT_EQ(::kill(companion.Pid(), signal), 0);
        const auto status = companion.Wait(testing_support::kEndAfterSignalWithin);
        ASSERT_TRUE(status.has_value()) << strsignal(signal) << ": still running after "
                                        << testing_support::kEndAfterSignalWithin.count() << " ms";
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal)
            << strsignal(signal) << ": wait status " << *status;
        EXPECT_FALSE(fs::exists(run_.Cache())) << strsignal(signal);
    }

    RunFolder run_;
};

TEST_F(CompanionProcess, AWriterThatWaitsGetsEachAnswerBeforeItWritesMore) {
    Companion companion(run_, {});
    companion.Write("0640941\n");
    EXPECT_EQ(companion.ReadLines(1), "0640941\t北海道札幌市中央区旭ケ丘\n");
    companion.Write("4520961\n");
    EXPECT_EQ(companion.ReadLines(2),
              "0640941\t北海道札幌市中央区旭ケ丘\n4520961\t愛知県清須市春日明河原\n");
    companion.CloseInput();
    const auto status = companion.Wait(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << companion.Errors();
}

TEST_F(CompanionProcess, AStopSignalEndsTheWaitForInputAndTheCacheGoes) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        Companion companion(run_, {});
        // The third code goes to the cache, made for the run.
        companion.Write("1111111\n2222222\n0640941\n");
        // Answered; the input stays open.
        companion.ReadLines(1, 2s);
        ASSERT_TRUE(fs::exists(run_.Cache()));
        ASSERT_NO_FATAL_FAILURE(StopAndExpectItsEnd(companion, signal));
    }
}

TEST_F(CompanionProcess, VersionIsOneLineOnStandardOutput) {
    Companion companion(run_, {"--version"});
    EXPECT_EQ(companion.ReadLines(1), std::string("nupika-lookup ") + NUPIKA_VERSION + "\n");
    const auto status = companion.Wait(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
    EXPECT_EQ(companion.Errors(), "");
}

TEST_F(CompanionProcess, AnInputThatCannotBeReadIsADataError) {
    // A folder as standard input: every read fails (EISDIR).
    Companion companion(run_, {}, run_.Data());
    const auto status = companion.Wait(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << "wait status " << *status;
    EXPECT_EQ(companion.Errors(),
              std::string("nupika-lookup: 標準入力の 1 行目を読めませんでした（") +
                  std::strerror(EISDIR) + "）\n");
    EXPECT_FALSE(fs::exists(run_.Cache()));
}

// Started under nohup (SIGHUP ignored), a run waiting for input lives on
// when its terminal goes, as whoever started it asked.
TEST_F(CompanionProcess, AHangupIgnoredAtTheStartStaysIgnored) {
    Companion companion(run_, {}, {}, /*ignoreHangup=*/true);
    companion.Write("0640941\n");
    ASSERT_EQ(companion.ReadLines(1), "0640941\t北海道札幌市中央区旭ケ丘\n");
    ASSERT_EQ(::kill(companion.Pid(), SIGHUP), 0);
    companion.Write("4520961\n");
    EXPECT_EQ(companion.ReadLines(2),
              "0640941\t北海道札幌市中央区旭ケ丘\n4520961\t愛知県清須市春日明河原\n");
    companion.CloseInput();
    const auto status = companion.Wait(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
}

// A run whose reader stopped reading blocks writing into the full pipe: a
// stop signal ends it all the same, and its cache goes with it.
TEST_F(CompanionProcess, AStopSignalEndsARunBlockedOnAFullPipe) {
    for (const int signal : {SIGINT, SIGTERM}) {
        std::string codes;
        for (int i = 0; i < 100000; ++i) {
            codes += i % 2 == 0 ? "0640941\n" : "4520961\n";
        }
        testing_support::WriteFile(run_.Root() / "codes.txt", codes);
        Companion companion(run_, {"-q"}, run_.Root() / "codes.txt");
        // Nobody reads its output: once the pipe is full, every write waits.
        std::this_thread::sleep_for(1s);
        ASSERT_FALSE(companion.Wait(0ms).has_value()) << companion.Errors();
        ASSERT_TRUE(fs::exists(run_.Cache()));
        ASSERT_NO_FATAL_FAILURE(StopAndExpectItsEnd(companion, signal));
    }
}

// A list of offices that claims a size no memory holds is a data error that
// names it; nothing runs on a store that was never built (the sanitizers'
// builds tell a use after free in their report).
TEST_F(CompanionProcess, AListTooLargeToHoldIsADataErrorNamingIt) {
    const fs::path offices = run_.Data() / "JIGYOSYO.CSV";
    testing_support::WriteFile(offices, "");
    fs::resize_file(offices, std::uintmax_t{1} << 40);  // sparse: no disk taken
    Companion companion(run_, {"0640941"});
    const auto status = companion.Wait(60s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << "wait status " << *status;
    const std::string errors = companion.Errors();
    EXPECT_NE(errors.find(offices.string() + "」は大きすぎて読み込めません"), std::string::npos)
        << errors;
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
    EXPECT_EQ(companion.ReadAll(1s), "");
}

}  // namespace
