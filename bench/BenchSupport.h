#pragma once

#include <benchmark/benchmark.h>

#include <spawn.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// What the benchmark programs share: the real list's presence, turns taken by
// the benchmarks' repetitions, and ratios of their medians.
namespace bench_support {

// False, with a word on standard error, when Japan Post's list is absent.
bool RealListPresent(const std::string& path);

// A new, empty folder under the system's temporary folder, named from
// `prefix`; ends the program when none can be made.
std::filesystem::path MakeTempFolder(const std::string& prefix);

// A new folder laid out as the companion's own: `program` copied in as
// nupika-lookup, the national list `list` as data/KEN_ALL.CSV, and the
// offices' list `offices` as data/JIGYOSYO.CSV when it is at hand (with a word
// on standard error when not).
std::filesystem::path MakeCompanionFolder(const std::string& prefix, const std::string& program,
                                          const std::string& list, const std::string& offices);

// Runs `program` with `argv` (and the file actions, when given) in a fresh
// process and waits for it; returns the seconds from its start to its end,
// or a negative number when it could not start or did not end with status 0.
double TimeFreshProcess(const char* program, char* const argv[],
                        const posix_spawn_file_actions_t* actions = nullptr);

// TimeFreshProcess for a command line (its first word the program), its
// standard input read from `input`, its output thrown away.
double TimeFreshRun(std::vector<std::string> words, const std::filesystem::path& input);

// Initializes Google Benchmark with the repetitions of all benchmarks taking
// turns, so that a slow spell of the machine does not fall on one alone.
void InitializeInterleaved(int argc, char** argv);

// The console report, remembering each benchmark's median (or single) time.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override;

    // Prints "what = a / b" when both ran.
    void PrintRatio(const std::string& what, const std::string& a, const std::string& b) const;

  private:
    std::map<std::string, double> times_;
};

}  // namespace bench_support
