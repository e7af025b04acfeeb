#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// What the benchmark programs share: the real list's presence, turns taken by
// the benchmarks' repetitions, and ratios of their medians.
namespace bench_support {

// False, with a word on standard error, when Japan Post's list is absent.
bool RealListPresent(const std::string& path);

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
