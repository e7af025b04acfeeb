// The stop signals of a run, each in a process of its own (a death test):
// what is ignored at the start stays ignored, a blocked call ends on a stop,
// and a second stop ends the process at once.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include "platform/StopSignals.h"

namespace {

class StopSignalsTest : public testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(StopSignalsTest, ASignalIgnoredAtTheStartStaysIgnored) {
    EXPECT_EXIT(
        {
            ::signal(SIGHUP, SIG_IGN);
            const StopSignals stops;
            ::raise(SIGHUP);
            std::_Exit(StopSignals::Asked() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

// Read from a pipe nobody writes into: only the stop can end the wait. (A
// read made again after the signal would wait until the alarm kills it.)
TEST_F(StopSignalsTest, AStopSignalEndsABlockedRead) {
    EXPECT_EXIT(
        {
            const StopSignals stops;
            int fds[2];
            if (::pipe(fds) != 0) {
                std::_Exit(2);
            }
            // The signal goes to the process; the helper thread blocks it,
            // so it reaches the thread that waits in the read.
            std::thread([] {
                sigset_t stop;
                sigemptyset(&stop);
                sigaddset(&stop, SIGTERM);
                ::pthread_sigmask(SIG_BLOCK, &stop, nullptr);
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                ::kill(::getpid(), SIGTERM);
            }).detach();
            ::alarm(10);
            char byte;
            const ssize_t got = ::read(fds[0], &byte, 1);
            std::_Exit(got < 0 && errno == EINTR && StopSignals::Asked() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(StopSignalsTest, ASecondStopSignalEndsTheProcessAtOnce) {
    EXPECT_EXIT(
        {
            const StopSignals stops;
            ::raise(SIGTERM);
            ::raise(SIGINT);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGINT), "");
}

// A second SIGPIPE only says that a write failed again.
TEST_F(StopSignalsTest, ASecondBrokenPipeEndsNothing) {
    EXPECT_EXIT(
        {
            const StopSignals stops({SIGPIPE, SIGTERM});
            ::raise(SIGPIPE);
            ::raise(SIGPIPE);
            std::_Exit(StopSignals::Asked() && !RetryAfterInterrupt(EINTR) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
