#include <unistd.h>

#include <csignal>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/DescriptorOutput.h"
#include "cli/LookupCommand.h"
#include "platform/Application.h"
#include "platform/StopSignals.h"

namespace {

int Run(int argc, char** argv, const StopSignals& stopSignals) {
    DescriptorOutput outputBuffer(STDOUT_FILENO);
    std::ostream output(&outputBuffer);
    // Before each wait for more input, the answers so far go out: a script
    // that writes a code and waits for its answer gets it.
    DescriptorInput input(STDIN_FILENO, stopSignals.ReadEnd(), [&output] { output.flush(); });
    LookupStreams streams{input, output, std::cerr};
    streams.inputIsTerminal = ::isatty(STDIN_FILENO) == 1;
    streams.errorIsTerminal = ::isatty(STDERR_FILENO) == 1;
    streams.stopped = StopSignals::Asked;
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    try {
        const int status = RunLookup(args, streams);
        output.flush();
        if (!output && !StopSignals::Asked()) {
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
    // Ctrl+C, a closed terminal or pipe and the session's end stop the run
    // instead of killing the process, so that the store is destroyed as usual
    // and removes the cache folder when no other copy uses it; the process
    // then ends the way the signal would have ended it, as a shell expects.
    // The wait for input watches the stop pipe beside standard input
    // (DescriptorInput) and ends when a byte comes in it; a write blocked on
    // a full pipe gives up (DescriptorOutput). A closed output pipe fails the
    // next write, which ends the loop too.
    // Where no pipe could be made no handler is set, and a signal ends the
    // process at once.
    StopSignals stopSignals({SIGINT, SIGTERM, SIGHUP, SIGPIPE});
    const int status = Run(argc, argv, stopSignals);
    stopSignals.EndAsSignalled();
    return status;
}
