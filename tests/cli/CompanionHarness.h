#pragma once

// The real companion executable started from a run folder as a script starts
// it, for the suites that run it as a process.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"

extern char** environ;

namespace companion_harness {

namespace fs = std::filesystem;
using testing_support::RunFolder;
using Clock = std::chrono::steady_clock;

// The companion started from a run folder, its standard input a pipe of ours
// (or a path opened for it), its output read as it comes, its errors in a file.
class Companion {
  public:
    // With `ignoreHangup`, it starts with SIGHUP ignored, as under nohup.
    Companion(const RunFolder& run, const std::vector<std::string>& args,
              const fs::path& inputPath = {}, bool ignoreHangup = false)
        : errors_(run.Root() / ("errors-" + std::to_string(++started_) + ".txt")) {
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
        // Ignored dispositions pass on to the program started.
        struct sigaction ignore {};
        struct sigaction previous {};
        ignore.sa_handler = SIG_IGN;
        if (ignoreHangup) {
            ::sigaction(SIGHUP, &ignore, &previous);
        }
        const int failed =
            ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
        if (ignoreHangup) {
            ::sigaction(SIGHUP, &previous, nullptr);
        }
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
    std::string ReadLines(std::size_t lines,
                          std::chrono::milliseconds limit = std::chrono::seconds(10)) {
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
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (Clock::now() < deadline);
        return std::nullopt;
    }
    // Its standard output read to the end, within `limit`.
    std::string ReadAll(std::chrono::milliseconds limit) {
        return ReadLines(static_cast<std::size_t>(-1) / 2, limit);
    }

    std::string Errors() const { return testing_support::ReadFile(errors_); }

    std::string output;

  private:
    fs::path errors_;
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::optional<int> status_;
    static inline int started_ = 0;
};

}  // namespace companion_harness
