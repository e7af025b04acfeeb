// The real companion executable in a folder where the window runs: it shares
// the window's list and cache, and the cache stays until the last one ends.
#include <gtest/gtest.h>
#include <sys/wait.h>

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

}  // namespace
