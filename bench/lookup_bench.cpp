// The command-line companion as a script meets it: a fresh process each run,
// on Japan Post's national list.
//
//   build-release/bench/lookup_bench
//
// OneCode is `nupika-lookup 4520961`: start-up, one walk of the list, the
// end. GrepOneCode is what a script would run instead:
// `grep -aF ',"4520961",' data/KEN_ALL.CSV | iconv -f CP932 -t UTF-8` through
// `sh -c`; OneCode should take no longer, with at most twice its peak memory
// (peak_MiB: of the process and those it waited for). SplitForCodes is a run
// given 17 codes, past those that one walk answers: start-up, the split, the
// index, the lookups, the end. ManyCodes is 100,000 codes drawn from the
// list, piped through one run; ManyCodesBothLists the same with half of them
// drawn from the offices' list JIGYOSYO.CSV, which lies beside the national
// list in every run when Japan Post's is at hand. The companion promises both
// within 5 times a run that splits.
#include <benchmark/benchmark.h>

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

// Where a list keeps its codes.
constexpr int kNationalCode = 2;
constexpr int kOfficeCode = 7;

// A folder laid out as the program's own: the companion, data/KEN_ALL.CSV
// (and data/JIGYOSYO.CSV), and files of codes to pipe through it.
class BenchFolder {
  public:
    BenchFolder() {
        root_ = bench_support::MakeCompanionFolder("nupika-lookup-bench", NUPIKA_LOOKUP,
                                                   NUPIKA_REAL_LIST, NUPIKA_REAL_OFFICES);
        WriteCodes();
    }
    ~BenchFolder() { fs::remove_all(root_); }

    fs::path Program() const { return root_ / "nupika-lookup"; }
    fs::path Codes() const { return root_ / "codes.txt"; }
    fs::path CodesOfBothLists() const { return root_ / "codes-both.txt"; }

  private:
    // Codes of the lists' own records, drawn at random with repetition, as a
    // column of a customer file would hold them.
    void WriteCodes() const {
        const std::vector<std::string> national = CodesOf("KEN_ALL.CSV", kNationalCode);
        std::vector<std::string> offices = CodesOf("JIGYOSYO.CSV", kOfficeCode);
        if (offices.empty()) {
            offices = national;
        }
        std::mt19937 random(20261215);
        auto pick = [&](const std::vector<std::string>& codes) -> const std::string& {
            return codes[std::uniform_int_distribution<std::size_t>(0, codes.size() - 1)(random)];
        };
        std::ofstream out(Codes());
        std::ofstream both(CodesOfBothLists());
        for (int i = 0; i < kManyCodes; ++i) {
            out << pick(national) << '\n';
            both << pick(i % 2 == 0 ? national : offices) << '\n';
        }
    }

    // The code of every line of data/`name`, in UTF-8; none for no file.
    std::vector<std::string> CodesOf(const char* name, int codeField) const {
        std::vector<std::string> codes;
        if (!fs::exists(root_ / "data" / name)) {
            return codes;
        }
        TStringList list;
        list.LoadFromFile(Utf8ToWide((root_ / "data" / name).string()));
        TStringList fields;
        for (int i = 0; i < list.Count(); ++i) {
            fields.SetCommaText(list.Strings(i), codeField + 1);
            codes.push_back(WideToUtf8(fields.Strings(codeField)));
        }
        return codes;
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
double TimedWords(const std::vector<std::string>& words, const fs::path& input) {
    const double seconds =
        bench_support::TimeFreshRun(words, input.empty() ? fs::path("/dev/null") : input);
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

void SplitForCodes(benchmark::State& state) {
    TimedRuns(state, std::vector<std::string>(17, "4520961"));
}
BENCHMARK(SplitForCodes)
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

void PipeCodes(benchmark::State& state, fs::path (BenchFolder::*codes)() const) {
    for (auto _ : state) {
        state.SetIterationTime(TimedRun({}, (folder->*codes)()));
    }
    state.counters["codes"] = kManyCodes;
}
BENCHMARK_CAPTURE(PipeCodes, ManyCodes, &BenchFolder::Codes)
    ->Name("ManyCodes")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(PipeCodes, ManyCodesBothLists, &BenchFolder::CodesOfBothLists)
    ->Name("ManyCodesBothLists")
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
    reporter.PrintRatio("100,000 codes / a run that splits, fresh processes (promised: at most 5)",
                        "ManyCodes", "SplitForCodes");
    reporter.PrintRatio(
        "100,000 codes of both lists / a run that splits, fresh processes (promised: at most 5)",
        "ManyCodesBothLists", "SplitForCodes");
    reporter.PrintRatio("one code / grep and iconv, fresh processes (goal: at most 1)", "OneCode",
                        "GrepOneCode");
    benchmark::Shutdown();
    return 0;
}
