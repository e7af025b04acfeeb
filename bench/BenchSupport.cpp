#include "BenchSupport.h"

#include <filesystem>

namespace bench_support {

bool RealListPresent(const std::string& path) {
    if (path.empty() || !std::filesystem::exists(path)) {
        std::fprintf(stderr, "ken_all.zip is absent from ../shared/data: nothing to measure\n");
        return false;
    }
    return true;
}

void InitializeInterleaved(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") {
            continue;
        }
        times_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
}

void RatioReporter::PrintRatio(const std::string& what, const std::string& a,
                               const std::string& b) const {
    const auto first = times_.find(a);
    const auto second = times_.find(b);
    if (first != times_.end() && second != times_.end()) {
        std::printf("%s = %.2f (medians)\n", what.c_str(), first->second / second->second);
    }
}

}  // namespace bench_support
