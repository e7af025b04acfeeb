/*
 * Tests RunOpener by putting a temporary folder at the front of PATH and writing a shell script
 * there that records its argument count, then each argument in brackets, to a file beside itself
 * before running the given body. The tests compare RunOpener's boolean answer with how the script
 * ended and check that the target reached it as one unchanged argument. SetUp must have changed
 * PATH before RunOpener looks the script up, and TearDown puts the saved PATH back. The last test
 * shows that a child still running at the time limit counts as opened and is reaped later.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/Opener.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Waits up to ten seconds for a condition that another process brings about.
template <typename Condition>
bool Eventually(Condition condition) {
    // The deadline comes from the steady clock, so a change of the wall clock neither shortens nor
    // stretches the ten seconds.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // At 20 ms a pass, the condition is checked about 500 times before giving up.
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A folder first on PATH with a stand-in opener in it, which writes what it
// was given to `args` beside itself and then runs `body`.
class OpenerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        // getenv gives null when PATH is unset; the empty string kept then still lets TearDown set
        // PATH to something.
        savedPath_ = path != nullptr ? path : "";
        ::setenv("PATH", (folder_.Path().string() + ":" + savedPath_).c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", savedPath_.c_str(), 1); }

    // Each call rewrites the same script, so a loop can change the body case by case; the first
    // printf truncates the .args file, so every run starts its record afresh.
    void StandIn(const std::string& body) {
        const fs::path script = folder_ / "stand-in-opener";
        testing_support::WriteFile(
            script,
            "#!/bin/sh\n"
            "printf '%s\\n' \"$#\" > \"$0.args\"\n"
            "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$0.args\"; done\n" +
                body + "\n");
        ::chmod(script.c_str(), 0755);
    }
    std::string Args() const { return testing_support::ReadFile(folder_ / "stand-in-opener.args"); }
    fs::path Folder() const { return folder_.Path(); }

  private:
    testing_support::TempFolder folder_{"nupika-opener"};
    std::string savedPath_;
};

TEST_F(OpenerTest, TheOpenersExitStatusDecides) {
    const struct {
        const char* body;
        bool opened;
    } cases[] = {
        {"exit 0", true},
        {"exit 4", false},
        {"kill -TERM $$", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        StandIn(c.body);
        // A zero exit counts as opened, while a nonzero exit or death by SIGTERM counts as not
        // opened.
        EXPECT_EQ(RunOpener("stand-in-opener", "https://example.jp/", 10s), c.opened);
        EXPECT_EQ(Args(), "1\n[https://example.jp/]\n");
    }
}

TEST_F(OpenerTest, NoOpenerOnPathIsAFailure) {
    EXPECT_FALSE(RunOpener("no-such-opener-anywhere", "https://example.jp/", 10s));
}

TEST_F(OpenerTest, TheTargetIsOneArgumentAsItStandsNeverSeenByAShell) {
    StandIn("exit 0");
    // Leading and trailing spaces, non-ASCII text, quotes, $(...) and * would all be changed or
    // run by a shell; were $(touch made) run, it would create "made" in the working directory.
    const std::string target = "  https://例え.jp/a b?q=\"x\"&y='z';$(touch made) *  ";
    const fs::path here = fs::current_path();
    fs::current_path(Folder());
    const bool opened = RunOpener("stand-in-opener", target, 10s);
    fs::current_path(here);
    EXPECT_TRUE(opened);
    EXPECT_EQ(Args(), "1\n[" + target + "]\n");
    EXPECT_FALSE(fs::exists(Folder() / "made"));
}

TEST_F(OpenerTest, OneStillRunningAtTheLimitCountsAsOpenedAndIsReapedWhenItEnds) {
    const fs::path go = Folder() / "go";
    const fs::path pidFile = Folder() / "pid";
    // Runs until the test lets it go.
    StandIn("echo $$ > '" + pidFile.string() + "'.new; mv '" + pidFile.string() + "'.new '" +
            pidFile.string() + "'\nwhile [ ! -e '" + go.string() +
            "' ]; do sleep 0.05; done\nexit 3");
    // The script waits for the "go" file, so it is still running when the 200 ms limit passes, and
    // that still counts as opened.
    EXPECT_TRUE(RunOpener("stand-in-opener", "https://example.jp/", 200ms));

    ASSERT_TRUE(Eventually([&] { return fs::exists(pidFile); }));
    std::string pid = testing_support::ReadFile(pidFile);
    // echo leaves a trailing newline, which has to go before the pid can name a /proc entry.
    pid.erase(pid.find_last_not_of('\n') + 1);
    const fs::path process = "/proc/" + pid;
    EXPECT_TRUE(fs::exists(process));
    // Creating "go" lets the script end with status 3, which no longer changes the answer already
    // given.
    testing_support::WriteFile(go, "");
    // A child that ended keeps its entry, as a zombie, until it is reaped.
    EXPECT_TRUE(Eventually([&] { return !fs::exists(process); }));
}

}  // namespace
