#include "Opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

extern char** environ;

namespace {

// How the opener ended, filled in by the thread that waits for it.
struct Ending {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    int status = 0;
};

}  // namespace

bool RunOpener(const std::string& program, const std::string& target,
               std::chrono::milliseconds wait) {
    std::string programArg = program;
    std::string targetArg = target;
    char* argv[] = {programArg.data(), targetArg.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp reports a program that cannot be found or run as its own
    // result, before anything runs.
    if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        return false;
    }
    // The child is reaped by a thread of its own, so that one still running
    // when we stop waiting never lingers as a zombie, whatever the event loop
    // is doing. It only ever waits for this one process.
    auto ending = std::make_shared<Ending>();
    std::thread([pid, ending] {
        int status = 0;
        pid_t reaped;
        do {
            reaped = ::waitpid(pid, &status, 0);
        } while (reaped < 0 && errno == EINTR);
        const std::lock_guard lock(ending->mutex);
        ending->done = true;
        ending->status = reaped == pid ? status : -1;
        ending->ended.notify_one();
    }).detach();

    std::unique_lock lock(ending->mutex);
    if (!ending->ended.wait_for(lock, wait, [&] { return ending->done; })) {
        return true;
    }
    return WIFEXITED(ending->status) && WEXITSTATUS(ending->status) == 0;
}
