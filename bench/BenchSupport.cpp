/*
 * Helpers shared by the benchmark programs: a check for the real list, temporary folders shaped
 * like the companion's own, and timing of fresh child processes started with posix_spawn.
 * TimeFreshRun turns a command line into a null-terminated argv and file actions that redirect
 * standard input and output, then hands both to TimeFreshProcess. RatioReporter records times
 * while runs are reported, so PrintRatio is only useful after RunSpecifiedBenchmarks has returned.
 */
#include "BenchSupport.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace bench_support {

bool RealListPresent(const std::string& path) {
    if (path.empty() || !std::filesystem::exists(path)) {
        std::fprintf(stderr, "ken_all.zip is absent from ../shared/data: nothing to measure\n");
        return false;
    }
    return true;
}

std::filesystem::path MakeTempFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp rewrites the trailing six X's in place, so the mutable string then holds the created
    // folder's name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return pattern;
}

std::filesystem::path MakeCompanionFolder(const std::string& prefix, const std::string& program,
                                          const std::string& list, const std::string& offices) {
    namespace fs = std::filesystem;
    const fs::path root = MakeTempFolder(prefix);
    fs::create_directory(root / "data");
    // The folder is new, so the destination never exists yet; a missing `list` makes copy_file
    // throw.
    fs::copy_file(list, root / "data" / "KEN_ALL.CSV");
    if (!offices.empty() && fs::exists(offices)) {
        fs::copy_file(offices, root / "data" / "JIGYOSYO.CSV");
    } else {
        std::fprintf(stderr, "jigyosyo.zip is absent: the companion runs without offices\n");
    }
    // The executable's own folder is where it finds the list.
    fs::copy_file(program, root / "nupika-lookup");
    return root;
}

double TimeFreshProcess(const char* program, char* const argv[],
                        const posix_spawn_file_actions_t* actions) {
    // The clock starts before the spawn, so the figure includes process creation and start-up.
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (::posix_spawn(&child, program, actions, nullptr, argv, environ) != 0) {
        return -1.0;
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) {
        return -1.0;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // A child that exits nonzero or dies by a signal gives the same -1 as a failed spawn or wait.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took.count() : -1.0;
}

double TimeFreshRun(std::vector<std::string> words, const std::filesystem::path& input) {
    // The pointers point into `words`, which is taken by value and outlives the spawn; the list
    // must end with nullptr.
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const double seconds = TimeFreshProcess(words[0].c_str(), argv.data(), &actions);
    posix_spawn_file_actions_destroy(&actions);
    return seconds;
}

void InitializeInterleaved(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    // Inserting at index 1 keeps argv[0] as the program name; the array is static so the pointer
    // stays valid after this call.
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
        // A later entry for the same name overwrites an earlier one.
        times_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
}

void RatioReporter::PrintRatio(const std::string& what, const std::string& a,
                               const std::string& b) const {
    const auto first = times_.find(a);
    const auto second = times_.find(b);
    if (first != times_.end() && second != times_.end()) {
        // For example, medians of 2.0 s and 0.5 s print 4.00.
        std::printf("%s = %.2f (medians)\n", what.c_str(), first->second / second->second);
    }
}

}  // namespace bench_support
