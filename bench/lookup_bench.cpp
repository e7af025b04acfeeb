// The command-line companion as a script meets it: a fresh process each run,
// on Japan Post's national list.
//
//   build-release/bench/lookup_bench
//
// OneCode is `nupika-lookup 4520961`: start-up, the split, one lookup, the
// end. ManyCodes is 100,000 codes drawn from the list, piped through one
// run. The companion promises ManyCodes within 5 times OneCode.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "platform/AnsiString.h"
#include "platform/StringList.h"

namespace {

namespace fs = std::filesystem;

constexpr int kManyCodes = 100000;

// A folder laid out as the program's own: the companion, data/KEN_ALL.CSV,
// and a file of codes to pipe through it.
class BenchFolder {
  public:
    BenchFolder() {
        root_ = bench_support::MakeTempFolder("nupika-lookup-bench");
        fs::create_directory(root_ / "data");
        fs::copy_file(NUPIKA_REAL_LIST, root_ / "data" / "KEN_ALL.CSV");
        // The executable's own folder is where it finds the list.
        fs::copy_file(NUPIKA_LOOKUP, Program());
        WriteCodes();
    }
    ~BenchFolder() { fs::remove_all(root_); }

    fs::path Program() const { return root_ / "nupika-lookup"; }
    fs::path Codes() const { return root_ / "codes.txt"; }

  private:
    // Codes of the list's own records, drawn at random with repetition, as a
    // column of a customer file would hold them.
    void WriteCodes() const {
        TStringList list;
        list.LoadFromFile(Utf8ToWide((root_ / "data" / "KEN_ALL.CSV").string()));
        TStringList fields;
        std::mt19937 random(20261215);
        std::uniform_int_distribution<int> pick(0, list.Count() - 1);
        std::ofstream out(Codes());
        for (int i = 0; i < kManyCodes; ++i) {
            fields.SetCommaText(list.Strings(pick(random)), 3);
            out << WideToUtf8(fields.Strings(2)) << '\n';
        }
    }

    fs::path root_;
};

BenchFolder* folder = nullptr;

// Runs the companion once with standard input from `input` (or /dev/null)
// and its output thrown away; returns the seconds from spawn to exit.
double TimedRun(const std::vector<std::string>& args, const fs::path& input) {
    std::vector<std::string> words = {"nupika-lookup"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO,
                                     input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const double seconds =
        bench_support::TimeFreshProcess(folder->Program().c_str(), argv.data(), &actions);
    posix_spawn_file_actions_destroy(&actions);
    if (seconds < 0) {
        std::fprintf(stderr, "nupika-lookup did not end with status 0\n");
        std::exit(1);
    }
    return seconds;
}

void OneCode(benchmark::State& state) {
    for (auto _ : state) {
        state.SetIterationTime(TimedRun({"4520961"}, {}));
    }
}
BENCHMARK(OneCode)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void ManyCodes(benchmark::State& state) {
    for (auto _ : state) {
        state.SetIterationTime(TimedRun({}, folder->Codes()));
    }
    state.counters["codes"] = kManyCodes;
}
BENCHMARK(ManyCodes)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    if (!bench_support::RealListPresent(NUPIKA_REAL_LIST)) {
        return 0;
    }
    // The two take turns, so that a slow spell of the machine falls on both.
    bench_support::InitializeInterleaved(argc, argv);
    BenchFolder bench;
    folder = &bench;
    bench_support::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("100,000 codes / one code, fresh processes (promised: at most 5)",
                        "ManyCodes", "OneCode");
    benchmark::Shutdown();
    return 0;
}
