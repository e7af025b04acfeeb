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

#include "support/TestSupport.h"

extern char** environ;

namespace {

using testing_support::ListLine;
using testing_support::RunFolder;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The companion started from a run folder, its standard input a pipe of ours
// (or a path opened for it), its output read as it comes, its errors in a file.
class Companion {
  public:
    Companion(const RunFolder& run, const std::vector<std::string>& args,
              const fs::path& inputPath = {})
        : errors_(run.Root() / "errors.txt") {
        const fs::path program = run.Root() / "nupika-lookup";
        if (!fs::exists(program)) {
            fs::copy_file(NUPIKA_LOOKUP, program);
        }
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
            throw std::runtime_error("cannot make pipes");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (inputPath.empty()) {
            posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        } else {
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, inputPath.c_str(), O_RDONLY,
                                             0);
        }
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> words = {program.string()};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        const int failed =
            ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
        if (failed != 0) {
            pid_ = -1;
            throw std::runtime_error("cannot start nupika-lookup");
        }
    }
    ~Companion() {
        CloseInput();
        ::close(output_);
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Companion(const Companion&) = delete;
    Companion& operator=(const Companion&) = delete;

    pid_t Pid() const { return pid_; }

    void Write(const std::string& text) {
        ASSERT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void CloseInput() {
        if (input_ >= 0) {
            ::close(input_);
            input_ = -1;
        }
    }

    // Standard output as far as it has come once it holds `lines` lines, or
    // when `limit` has passed.
    std::string ReadLines(std::size_t lines, std::chrono::milliseconds limit = 10s) {
        const auto deadline = Clock::now() + limit;
        while (std::count(output.begin(), output.end(), '\n') < static_cast<long>(lines)) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd fd = {output_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
                break;
            }
            char buffer[4096];
            const ssize_t got = ::read(output_, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            output.append(buffer, static_cast<std::size_t>(got));
        }
        return output;
    }

    // Its wait status, once it has ended within `limit`.
    std::optional<int> Wait(std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        do {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = status;
                return status_;
            }
            std::this_thread::sleep_for(10ms);
        } while (Clock::now() < deadline);
        return std::nullopt;
    }

    std::string Errors() const { return testing_support::ReadFile(errors_); }

    std::string output;

  private:
    fs::path errors_;
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::optional<int> status_;
};

class CompanionProcess : public testing::Test {
  protected:
    void SetUp() override {
        run_.WriteList({ListLine("0640941", "北海道", "札幌市中央区", "旭ケ丘"),
                        ListLine("4520961", "愛知県", "清須市", "春日明河原")});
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
        ASSERT_EQ(::kill(companion.Pid(), signal), 0);
        const auto status = companion.Wait(testing_support::kEndAfterSignalWithin);
        ASSERT_TRUE(status.has_value()) << strsignal(signal) << ": still running after "
                                        << testing_support::kEndAfterSignalWithin.count() << " ms";
        // Ended as the signal ends a process, for the shell to see.
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal)
            << strsignal(signal) << ": wait status " << *status;
        EXPECT_FALSE(fs::exists(run_.Cache())) << strsignal(signal);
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

}  // namespace
