// Start-up and lookup speed of the store on Japan Post's national list.
//
//   build-release/bench/store_bench
//
// StartUp is the user's wait before the window appears: load, split into the
// prefecture cache, remove it again. IconvDecode is the yardstick: glibc's
// iconv decoding the same list from code page 932 to UTF-16, nothing else.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "postal/SearchProgram.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A folder laid out as the program's own, holding the national list. Start-up
// and the lookups each have their own: every start-up ends by removing its
// folder's cache, which the lookups' store must keep.
class BenchFolder {
  public:
    BenchFolder() {
        std::string pattern = (fs::temp_directory_path() / "nupika-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        root_ = pattern;
        fs::create_directory(root_ / "data");
        fs::copy_file(NUPIKA_REAL_LIST, root_ / "data" / "KEN_ALL.CSV");
    }
    ~BenchFolder() { fs::remove_all(root_); }

    const fs::path& Root() const { return root_; }

    // Makes the next store take this folder as its own; returns the owner
    // window handle to build it with.
    WindowHandle Use() const {
        Application->OverrideExeName((root_ / "nupika").string());
        return 0;
    }

  private:
    fs::path root_;
};

// The argument that makes this program one start-up and nothing else.
constexpr char kStartUpOnce[] = "--nupika-start-up-once";

void StartUpOnce(const BenchFolder& folder) {
    SearchProgram store(folder.Use());
    benchmark::DoNotOptimize(store.BuildPrefectureFiles());
}

// Peak resident memory of the running process (VmHWM), in KiB.
long PeakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// One start-up in a fresh process of this program, which writes its own peak
// resident memory into the folder. The peak a parent learns from wait4 would
// also count the pages the child held of the parent before its exec.
double StartUpPeakMiB(const BenchFolder& folder) {
    std::string self = "store_bench";
    std::string flag = kStartUpOnce;
    std::string root = folder.Root().string();
    char* const args[] = {self.data(), flag.data(), root.data(), nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, args, environ) != 0) {
        return -1.0;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    std::ifstream peak(folder.Root() / "peak_kib");
    long kib = -1;
    peak >> kib;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? static_cast<double>(kib) / 1024.0 : -1.0;
}

void StartUp(benchmark::State& state) {
    const BenchFolder folder;
    for (auto _ : state) {
        StartUpOnce(folder);
    }
    state.counters["peak_MiB"] = StartUpPeakMiB(folder);
}
// Start-up and its yardstick are compared by their medians over interleaved
// repetitions: file writes and page faults make single runs wander.
BENCHMARK(StartUp)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

void IconvDecode(benchmark::State& state) {
    const std::string bytes = ReadAll(NUPIKA_REAL_LIST);
    std::u16string out(bytes.size(), u'\0');
    iconv_t cd = iconv_open("UTF-16LE", "CP932");
    for (auto _ : state) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        char* o = reinterpret_cast<char*>(out.data());
        std::size_t outLeft = out.size() * 2;
        iconv(cd, &in, &inLeft, &o, &outLeft);
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
}
BENCHMARK(IconvDecode)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// A store split once for the lookups, and queries drawn from the list.
struct LookupFixture {
    BenchFolder folder;
    SearchProgram store{folder.Use()};
    std::vector<AnsiString> prefectures;
    struct Address {
        AnsiString prefecture, city, town, code;
    };
    std::vector<Address> addresses;

    LookupFixture() {
        const AnsiString names = store.BuildPrefectureFiles();
        for (std::size_t pos = 0, end; (end = names.find('\n', pos)) != AnsiString::npos;
             pos = end + 1) {
            prefectures.push_back(names.substr(pos, end - pos));
        }
        TStringList fields;
        const int step = store.AllRecords.Count() / 300;
        for (int i = 0; i < store.AllRecords.Count(); i += step) {
            fields.SetCommaText(store.AllRecords.Strings(i));
            addresses.push_back({WideToAnsi(fields.Strings(6)), WideToAnsi(fields.Strings(7)),
                                 WideToAnsi(fields.Strings(8)), WideToAnsi(fields.Strings(2))});
        }
    }
};

LookupFixture* lookups = nullptr;

LookupFixture& Lookups() {
    if (lookups == nullptr) {
        lookups = new LookupFixture;
    }
    return *lookups;
}

// Each iteration is one call; the queries rotate through the drawn addresses.
void GetCities(benchmark::State& state) {
    LookupFixture& f = Lookups();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.store.GetCities(f.prefectures[i++ % f.prefectures.size()]));
    }
}
BENCHMARK(GetCities)->Unit(benchmark::kMicrosecond);

// The next drawn address, with its prefecture loaded outside the timing, as
// the window does when the prefecture is chosen.
const LookupFixture::Address& NextLoaded(benchmark::State& state, LookupFixture& f,
                                         std::size_t& i) {
    state.PauseTiming();
    const auto& a = f.addresses[i++ % f.addresses.size()];
    f.store.GetCities(a.prefecture);
    state.ResumeTiming();
    return a;
}

void GetTowns(benchmark::State& state) {
    LookupFixture& f = Lookups();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.store.GetTowns(NextLoaded(state, f, i).city));
    }
}
BENCHMARK(GetTowns)->Unit(benchmark::kMicrosecond);

void GetPostalCode(benchmark::State& state) {
    LookupFixture& f = Lookups();
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& a = NextLoaded(state, f, i);
        benchmark::DoNotOptimize(f.store.GetPostalCode(a.city, a.town));
    }
}
BENCHMARK(GetPostalCode)->Unit(benchmark::kMicrosecond);

void GetAddresses(benchmark::State& state) {
    LookupFixture& f = Lookups();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.store.GetAddresses(f.addresses[i++ % f.addresses.size()].code));
    }
}
BENCHMARK(GetAddresses)->Unit(benchmark::kMicrosecond);

// Remembers each benchmark's mean real time so the ratio can be printed.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") {
                continue;
            }
            const std::string name = run.benchmark_name();
            times[name.substr(0, name.find('/'))] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == kStartUpOnce) {
        Application->OverrideExeName((fs::path(argv[2]) / "nupika").string());
        {
            SearchProgram store(0);
            benchmark::DoNotOptimize(store.BuildPrefectureFiles());
        }
        std::ofstream(fs::path(argv[2]) / "peak_kib") << PeakKiB() << '\n';
        return 0;
    }
    if (std::string(NUPIKA_REAL_LIST).empty() || !fs::exists(NUPIKA_REAL_LIST)) {
        std::fprintf(stderr, "ken_all.zip is absent from ../shared/data: nothing to measure\n");
        return 0;
    }
    // Repetitions of the two start-up benchmarks take turns, so that a slow
    // spell of the machine does not fall on one of them alone.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    Application->Title = u"ヌピカ";
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    delete lookups;
    const auto startUp = reporter.times.find("StartUp");
    const auto yardstick = reporter.times.find("IconvDecode");
    if (startUp != reporter.times.end() && yardstick != reporter.times.end()) {
        std::printf("start-up / iconv decode = %.2f (medians)\n",
                    startUp->second / yardstick->second);
    }
    benchmark::Shutdown();
    return 0;
}
