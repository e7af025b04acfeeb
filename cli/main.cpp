#include <unistd.h>

#include <csignal>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/LookupCommand.h"
#include "platform/Application.h"

namespace {

volatile std::sig_atomic_t stopSignal = 0;

void OnStopSignal(int signal) {
    stopSignal = signal;
}

// Ctrl+C, a closed terminal or pipe and the session's end interrupt the read
// of standard input instead of killing the process, so that the store is
// destroyed as usual and removes the cache folder when no other copy uses it.
void InterruptReadsOnStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a blocked read returns
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        ::sigaction(signal, &action, nullptr);
    }
}

// Ends the way the signal would have ended the process, as a shell expects.
void EndAsSignalled() {
    if (stopSignal != 0) {
        std::signal(stopSignal, SIG_DFL);
        std::raise(stopSignal);
    }
}

int Run(int argc, char** argv) {
    LookupStreams streams{std::cin, std::cout, std::cerr};
    streams.inputIsTerminal = ::isatty(STDIN_FILENO) == 1;
    streams.errorIsTerminal = ::isatty(STDERR_FILENO) == 1;
    streams.stopped = [] { return stopSignal != 0; };
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    try {
        const int status = RunLookup(args, streams);
        std::cout.flush();
        if (!std::cout && stopSignal == 0) {
            std::cerr << "nupika-lookup: 標準出力に書き込めませんでした\n";
            return kUsageOrDataError;
        }
        return status;
    } catch (const std::exception& e) {
        std::cerr << "nupika-lookup: " << e.what() << '\n';
        return kUsageOrDataError;
    }
}

}  // namespace

int main(int argc, char** argv) {
    Application->Initialize(argc > 0 ? argv[0] : nullptr);
    std::ios::sync_with_stdio(false);
    // Answers are written as they come; each line read must not flush them.
    std::cin.tie(nullptr);
    InterruptReadsOnStopSignals();
    const int status = Run(argc, argv);
    EndAsSignalled();
    return status;
}
