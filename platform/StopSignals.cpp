#include "StopSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// What the handler may touch: plain values, written before the handlers are
// installed and after they are gone.
volatile std::sig_atomic_t firstSignal = 0;
volatile std::sig_atomic_t writeEnd = -1;

bool IgnoredNow(int signal) {
    struct sigaction now {};
    return ::sigaction(signal, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 &&
           now.sa_handler == SIG_IGN;  // NOLINT(cppcoreguidelines-pro-type-union-access)
}

}  // namespace

StopSignals::StopSignals(std::initializer_list<int> caught) {
    firstSignal = 0;
    int fds[2];
    // Non-blocking: a handler never waits on a full pipe, and a read finds
    // out at once whether a byte is there.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    readEnd_ = fds[0];
    writeEnd = fds[1];
    struct sigaction action {};
    action.sa_handler = OnSignal;  // NOLINT(cppcoreguidelines-pro-type-union-access)
    // One stop signal at a time: the first one is the one remembered.
    sigemptyset(&action.sa_mask);
    for (const int signal : caught) {
        sigaddset(&action.sa_mask, signal);
    }
    // No SA_RESTART: a read, write or wait that the signal interrupts
    // returns, and its caller sees that a stop was asked.
    action.sa_flags = 0;
    for (const int signal : caught) {
        if (IgnoredNow(signal)) {
            continue;
        }
        struct sigaction previous {};
        if (::sigaction(signal, &action, &previous) == 0) {
            signals_.push_back(signal);
            previous_.push_back(previous);
        }
    }
}

StopSignals::~StopSignals() {
    if (readEnd_ < 0) {
        return;
    }
    for (std::size_t i = 0; i < signals_.size(); ++i) {
        ::sigaction(signals_[i], &previous_[i], nullptr);
    }
    ::close(writeEnd);
    writeEnd = -1;
    ::close(readEnd_);
    // The run is over; a later run starts without an end asked for.
    firstSignal = 0;
}

bool StopSignals::Asked() noexcept {
    return firstSignal != 0;
}

bool StopSignals::TakeNotice() const noexcept {
    char byte;
    return readEnd_ >= 0 && ::read(readEnd_, &byte, 1) == 1;
}

void StopSignals::EndAsSignalled() {
    const int signal = firstSignal;
    if (signal == 0) {
        return;
    }
    ::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
}

void StopSignals::OnSignal(int signal) {
    const int saved = errno;
    if (firstSignal != 0 && signal != SIGPIPE) {
        // Asked again: the default action, delivered as soon as this handler
        // returns and the signal is no longer blocked.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        errno = saved;
        return;
    }
    if (firstSignal == 0) {
        firstSignal = signal;
    }
    if (writeEnd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(writeEnd, "x", 1);
    }
    errno = saved;
}

bool RetryAfterInterrupt(int error) noexcept {
    return error == EINTR && firstSignal == 0;
}
