// Starts a program on the X display that DISPLAY names and prints the
// milliseconds from its start to the mapping of its first top-level window,
// then ends it with SIGTERM, as closing the session would.
//
//   time_to_window PROGRAM FOLDER
//
// The program starts in FOLDER. Exits non-zero when no window shows within
// 30 seconds or the program ends before one does.
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

// Ends the child and waits for it; kills it when it does not end in time.
void EndChild(pid_t child) {
    ::kill(child, SIGTERM);
    for (int waited = 0; waited < 100; ++waited) {
        if (::waitpid(child, nullptr, WNOHANG) == child) {
            return;
        }
        ::usleep(50'000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: time_to_window PROGRAM FOLDER\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "time_to_window: cannot open the display\n");
        return 2;
    }
    // Every window mapped as a child of the root shows here, before the start.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const Clock::time_point start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(argv[2]) != 0) {
            ::_exit(126);
        }
        ::execl(argv[1], argv[1], static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const Clock::time_point deadline = start + std::chrono::seconds(30);
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect) {
                const std::chrono::duration<double, std::milli> took = Clock::now() - start;
                std::printf("%.1f\n", took.count());
                EndChild(child);
                XCloseDisplay(display);
                return 0;
            }
        }
        if (::waitpid(child, nullptr, WNOHANG) == child) {
            std::fprintf(stderr, "time_to_window: the program ended before showing a window\n");
            return 1;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            std::fprintf(stderr, "time_to_window: no window within 30 seconds\n");
            EndChild(child);
            return 1;
        }
        ::poll(&connection, 1, static_cast<int>(std::min<long>(left.count(), 50)));
    }
}
