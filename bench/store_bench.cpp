// Start-up and lookup speed of the store on Japan Post's national list.
//
//   build-release/bench/store_bench
//
// StartUp is the user's wait before the window appears: load, split into the
// prefecture cache, remove it again. IconvDecode is the yardstick: glibc's
// iconv decoding the same list from code page 932 to UTF-16, nothing else.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <sys/resource.h>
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

// A folder laid out as the program's own, holding the national list.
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
        Application->OverrideExeName((root_ / "nupika").string());
        Application->Title = u"ヌピカ";
    }
    ~BenchFolder() { fs::remove_all(root_); }

  private:
    fs::path root_;
};

BenchFolder* folder = nullptr;

void StartUpOnce() {
    SearchProgram store(0);
    benchmark::DoNotOptimize(store.BuildPrefectureFiles());
}

// Peak resident memory of one start-up, measured in a child process so that
// nothing else this program holds is counted.
double StartUpPeakMiB() {
    const pid_t child = ::fork();
    if (child == 0) {
        StartUpOnce();
        ::_exit(0);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void StartUp(benchmark::State& state) {
    for (auto _ : state) {
        StartUpOnce();
    }
    state.counters["peak_MiB"] = StartUpPeakMiB();
}
BENCHMARK(StartUp)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
BENCHMARK(IconvDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A store split once for the lookups, and queries drawn from the list.
struct LookupFixture {
    SearchProgram store{0};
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
            const std::string name = run.benchmark_name();
            times[name.substr(0, name.find('/'))] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    if (std::string(NUPIKA_REAL_LIST).empty() || !fs::exists(NUPIKA_REAL_LIST)) {
        std::fprintf(stderr, "ken_all.zip is absent from ../shared/data: nothing to measure\n");
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    BenchFolder bench;
    folder = &bench;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    delete lookups;
    const auto startUp = reporter.times.find("StartUp");
    const auto yardstick = reporter.times.find("IconvDecode");
    if (startUp != reporter.times.end() && yardstick != reporter.times.end()) {
        std::printf("start-up / iconv decode = %.2f\n", startUp->second / yardstick->second);
    }
    benchmark::Shutdown();
    return 0;
}
