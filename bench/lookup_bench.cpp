// The command-line companion as a script meets it: a fresh process each run,
// on Japan Post's national list.
//
//   build-release/bench/lookup_bench
//
// OneCode is `nupika-lookup 4520961`: start-up, one walk of the list, the
// end. GrepOneCode is what a script would run instead:
// `grep -aF ',"4520961",' data/KEN_ALL.CSV | iconv -f CP932 -t UTF-8` through
// `sh -c`; OneCode should take no longer, with at most twice its peak memory
// (peak_MiB: of the process and those it waited for). ManyCodes is 100,000
// codes drawn from the list, piped through one run. The companion promises
// ManyCodes within 5 times OneCode.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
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

// The command line of a run: the companion (or `program`) and its arguments.
std::vector<std::string> Words(const std::vector<std::string>& args, const std::string& program) {
    std::vector<std::string> words = {program.empty() ? folder->Program().string() : program};
    words.insert(words.end(), args.begin(), args.end());
    return words;
}

// Runs the words once with standard input from `input` (or /dev/null) and
// their output thrown away; returns the seconds from spawn to exit.
double TimedWords(std::vector<std::string> words, const fs::path& input) {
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
    const double seconds = bench_support::TimeFreshProcess(words[0].c_str(), argv.data(), &actions);
    posix_spawn_file_actions_destroy(&actions);
    if (seconds < 0) {
        std::fprintf(stderr, "%s did not end with status 0\n", words[0].c_str());
        std::exit(1);
    }
    return seconds;
}

double TimedRun(const std::vector<std::string>& args, const fs::path& input,
                const std::string& program = {}) {
    return TimedWords(Words(args, program), input);
}

// The peak resident memory of a run (and of the processes it waits for, a
// shell's pipeline), in KiB, as GNU time reports it: a process started from
// this one would carry this one's peak into its own figure.
long PeakKiB(const std::vector<std::string>& args, const std::string& program = {}) {
    const fs::path report = folder->Program().parent_path() / "peak_kib";
    std::vector<std::string> words = {"/usr/bin/time", "-f", "%M", "-o", report.string()};
    const auto run = Words(args, program);
    words.insert(words.end(), run.begin(), run.end());
    TimedWords(words, {});
    long kib = 0;
    std::ifstream(report) >> kib;
    return kib;
}

// Times the runs of a repetition; adds the peak memory of one more, in MiB.
void TimedRuns(benchmark::State& state, const std::vector<std::string>& args,
               const std::string& program = {}) {
    for (auto _ : state) {
        state.SetIterationTime(TimedRun(args, {}, program));
    }
    state.counters["peak_MiB"] = static_cast<double>(PeakKiB(args, program)) / 1024.0;
}

void OneCode(benchmark::State& state) {
    TimedRuns(state, {"4520961"});
}
BENCHMARK(OneCode)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void GrepOneCode(benchmark::State& state) {
    const std::string list = (folder->Program().parent_path() / "data" / "KEN_ALL.CSV").string();
    TimedRuns(state, {"-c", "grep -aF ',\"4520961\",' '" + list + "' | iconv -f CP932 -t UTF-8"},
              "/bin/sh");
}
BENCHMARK(GrepOneCode)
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
    reporter.PrintRatio("one code / grep and iconv, fresh processes (goal: at most 1)", "OneCode",
                        "GrepOneCode");
    benchmark::Shutdown();
    return 0;
}
