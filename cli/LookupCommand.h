#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "InputLines.h"

// Where a run of the companion reads, writes and tells the time.
struct LookupStreams {
    InputSource& in;
    std::ostream& out;
    std::ostream& err;
    // Progress is shown only for input that does not come from a terminal;
    // on a terminal it rewrites one line, elsewhere it adds lines.
    bool inputIsTerminal = false;
    bool errorIsTerminal = false;
    std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
    // True once the run is asked to stop (Ctrl+C, a closed pipe): it stops
    // reading and ends as usual, so that the store removes its cache. A wait
    // for input ends by itself then (InputChunk::Kind::Stopped).
    std::function<bool()> stopped = [] { return false; };
};

// Exit statuses.
inline constexpr int kAllFound = 0;
inline constexpr int kSomeNotFound = 1;
inline constexpr int kUsageOrDataError = 2;

// Runs `nupika-lookup` with its arguments (the program name left out) and
// returns its exit status. The store is the program's own: the national list
// beside the executable, the shared cache folder.
int RunLookup(const std::vector<std::string>& args, LookupStreams& streams);
