// Start-up and lookup speed of the store on Japan Post's national list.
//
//   build-release/bench/store_bench
//
// StartUp is the user's wait before the window appears: load, split into the
// prefecture cache, remove it again. IconvDecode is the yardstick: glibc's
// iconv decoding the same list from code page 932 to UTF-16, nothing else.
// Both run warm, again and again in this process. Their Cold twins start a
// fresh process of this program for every run and time it from its start to
// its end, as a user meets the first start: first-touch page faults are most
// of its cost on a virtual machine. StartUpLineEnds runs the start-up on the
// same list with every line ended in another way. ColdStartUpWithOffices is
// ColdStartUp with Japan Post's offices' list JIGYOSYO.CSV beside the national
// list; the lookups run with it too, and GetOfficeAddresses asks for the
// offices' codes as GetAddresses asks for the national list's.
// ColdStartUpBesideOwner is the same first start while another copy owns the
// cache folder (this program holds the owner's lock): the copy keeps its cache
// in memory. ColdPlainSplit is the owner's yardstick: a plain pass that maps
// the list, cuts each line at its fields and writes the 47 files, and nothing
// else (no checks, no index, no decoding).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "postal/SearchProgram.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// How the lines of a list copied into a bench folder end.
enum class LineEnds { CrLf, Lf, Cr, Mixed };

// The real list with every "\r\n" replaced as `ends` says; Mixed takes
// "\r\n", "\n" and "\r" in turn, line after line.
std::string WithLineEnds(const std::string& list, LineEnds ends) {
    static const char* const kEnds[][3] = {
        {"\r\n", "\r\n", "\r\n"}, {"\n", "\n", "\n"}, {"\r", "\r", "\r"}, {"\r\n", "\n", "\r"}};
    const auto* const chosen = kEnds[static_cast<int>(ends)];
    std::string out;
    out.reserve(list.size());
    int line = 0;
    for (std::size_t pos = 0; pos < list.size();) {
        const std::size_t end = list.find("\r\n", pos);
        if (end == std::string::npos) {
            out.append(list, pos);
            break;
        }
        out.append(list, pos, end - pos);
        out += chosen[line++ % 3];
        pos = end + 2;
    }
    return out;
}

// A folder laid out as the program's own, holding the national list. Start-up
// and the lookups each have their own: every start-up ends by removing its
// folder's cache, which the lookups' store must keep.
class BenchFolder {
  public:
    explicit BenchFolder(LineEnds ends = LineEnds::CrLf, bool withOffices = false) {
        root_ = bench_support::MakeTempFolder("nupika-bench");
        fs::create_directory(root_ / "data");
        if (ends == LineEnds::CrLf) {
            fs::copy_file(NUPIKA_REAL_LIST, List());
        } else {
            std::ofstream(List(), std::ios::binary)
                << WithLineEnds(ReadAll(NUPIKA_REAL_LIST), ends);
        }
        if (withOffices && OfficesPresent()) {
            fs::copy_file(NUPIKA_REAL_OFFICES, root_ / "data" / "JIGYOSYO.CSV");
        }
    }

    static bool OfficesPresent() {
        const std::string offices = NUPIKA_REAL_OFFICES;
        return !offices.empty() && fs::exists(offices);
    }
    ~BenchFolder() { fs::remove_all(root_); }

    const fs::path& Root() const { return root_; }
    fs::path List() const { return root_ / "data" / "KEN_ALL.CSV"; }

    // Makes the next store take this folder as its own; returns the owner
    // window handle to build it with.
    WindowHandle Use() const {
        Application->OverrideExeName((root_ / "nupika").string());
        return 0;
    }

  private:
    fs::path root_;
};

// Arguments that make this program one measured job and nothing else.
constexpr char kStartUpOnce[] = "--nupika-start-up-once";
constexpr char kIconvDecodeOnce[] = "--nupika-iconv-decode-once";
constexpr char kPlainSplitOnce[] = "--nupika-plain-split-once";

// The store's start-up and end in the program folder `root`.
void StartUpOnce(const fs::path& root) {
    Application->OverrideExeName((root / "nupika").string());
    SearchProgram store(0);
    benchmark::DoNotOptimize(store.BuildPrefectureFiles());
}

// The yardstick of the owner's start: the list mapped, each line cut at its
// commas (fields 2, 6, 7 and 8, unquoted), "code,city,town\r\n" gathered per
// prefecture and written as its file, the folder removed again.
void PlainSplitOnce(const fs::path& root) {
    const fs::path list = root / "data" / "KEN_ALL.CSV";
    const int fd = ::open(list.c_str(), O_RDONLY);
    struct stat st {};
    ::fstat(fd, &st);
    const auto size = static_cast<std::size_t>(st.st_size);
    const char* const bytes =
        static_cast<const char*>(::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0));
    const fs::path cache = root / "data" / "prefectures";
    fs::create_directory(cache);
    std::map<std::string, std::string> files;
    std::string* current = nullptr;
    std::string_view currentName;
    for (const char *p = bytes, *end = bytes + size; p < end;) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', end - p));
        lineEnd = lineEnd == nullptr ? end : lineEnd;
        std::string_view fields[9];
        const char* f = p;
        for (int i = 0; i < 9 && f < lineEnd; ++i) {
            const char* comma = static_cast<const char*>(std::memchr(f, ',', lineEnd - f));
            comma = comma == nullptr ? lineEnd : comma;
            std::string_view field(f, static_cast<std::size_t>(comma - f));
            if (field.size() >= 2 && field.front() == '"') {
                field = field.substr(1, field.size() - 2);
            }
            fields[i] = field;
            f = comma + 1;
        }
        if (current == nullptr || fields[6] != currentName) {
            currentName = fields[6];
            current = &files[std::string(currentName)];
        }
        *current += fields[2];
        *current += ',';
        *current += fields[7];
        *current += ',';
        *current += fields[8];
        *current += "\r\n";
        p = lineEnd + 1;
    }
    for (const auto& [name, text] : files) {
        std::ofstream(cache / (name + ".dat"), std::ios::binary) << text;
    }
    ::munmap(const_cast<char*>(bytes), size);
    ::close(fd);
    fs::remove_all(cache);
}

// Reads the whole file and decodes it from code page 932 to UTF-16 into one
// buffer, as a program that meant to hold the list decoded would.
void IconvDecodeOnce(const std::string& bytes, std::u16string& out, iconv_t cd) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* o = reinterpret_cast<char*>(out.data());
    std::size_t outLeft = out.size() * 2;
    iconv(cd, &in, &inLeft, &o, &outLeft);
    benchmark::DoNotOptimize(out.data());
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

// The jobs a fresh process of this program does, chosen by its arguments.
// The start-up writes its own peak resident memory into the folder: the peak
// a parent learns from wait4 would also count the pages the child held of
// the parent before its exec.
int RunJob(const std::string& job, const fs::path& where) {
    if (job == kPlainSplitOnce) {
        PlainSplitOnce(where);
        return 0;
    }
    if (job == kStartUpOnce) {
        StartUpOnce(where);
        std::ofstream(where / "peak_kib") << PeakKiB() << '\n';
        return 0;
    }
    const std::string bytes = ReadAll(where.string());
    std::u16string out(bytes.size(), u'\0');
    iconv_t cd = iconv_open("UTF-16LE", "CP932");
    IconvDecodeOnce(bytes, out, cd);
    iconv_close(cd);
    return 0;
}

// Runs one job in a fresh process of this program; returns the seconds from
// its start to its end, or a negative number when it failed.
double TimeJob(const char* job, const std::string& where) {
    std::string self = "store_bench";
    std::string flag = job;
    std::string argument = where;
    char* const args[] = {self.data(), flag.data(), argument.data(), nullptr};
    return bench_support::TimeFreshProcess("/proc/self/exe", args);
}

// Times the job in a fresh process for every iteration, then calls afterEach.
void TimeFreshProcesses(benchmark::State& state, const char* job, const std::string& where,
                        const std::function<void()>& afterEach = {}) {
    for (auto _ : state) {
        const double seconds = TimeJob(job, where);
        if (seconds < 0) {
            state.SkipWithError("the fresh process failed");
            break;
        }
        state.SetIterationTime(seconds);
        if (afterEach) {
            afterEach();
        }
    }
}

// Start-up and its yardstick are compared by their medians over interleaved
// repetitions: file writes and page faults make single runs wander.
void StartUp(benchmark::State& state) {
    const BenchFolder folder;
    for (auto _ : state) {
        StartUpOnce(folder.Root());
    }
}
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
        IconvDecodeOnce(bytes, out, cd);
    }
    iconv_close(cd);
}
BENCHMARK(IconvDecode)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// The start-up in fresh processes on the list in `folder`, with its peak
// resident memory.
void ColdStartUpIn(benchmark::State& state, const BenchFolder& folder) {
    long peak = 0;
    TimeFreshProcesses(state, kStartUpOnce, folder.Root().string(), [&] {
        long kib = -1;
        std::ifstream(folder.Root() / "peak_kib") >> kib;
        peak = std::max(peak, kib);
    });
    state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
}

void ColdStartUp(benchmark::State& state) {
    ColdStartUpIn(state, BenchFolder());
}
BENCHMARK(ColdStartUp)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// A copy started while another one owns the cache: this program holds the
// owner's lock on the data folder, as the owner does.
void ColdStartUpBesideOwner(benchmark::State& state) {
    const BenchFolder folder;
    const int data = ::open((folder.Root() / "data").c_str(), O_RDONLY | O_DIRECTORY);
    ::flock(data, LOCK_EX);
    ColdStartUpIn(state, folder);
    ::close(data);
}
BENCHMARK(ColdStartUpBesideOwner)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void ColdPlainSplit(benchmark::State& state) {
    const BenchFolder folder;
    TimeFreshProcesses(state, kPlainSplitOnce, folder.Root().string());
}
BENCHMARK(ColdPlainSplit)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void ColdStartUpWithOffices(benchmark::State& state) {
    if (!BenchFolder::OfficesPresent()) {
        state.SkipWithError("jigyosyo.zip is absent from ../shared/data");
        return;
    }
    ColdStartUpIn(state, BenchFolder(LineEnds::CrLf, true));
}
BENCHMARK(ColdStartUpWithOffices)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void ColdIconvDecode(benchmark::State& state) {
    TimeFreshProcesses(state, kIconvDecodeOnce, NUPIKA_REAL_LIST);
}
BENCHMARK(ColdIconvDecode)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The same items with other line ends must cost the same: a line split that
// searched past the line for its end would make one of them quadratic.
void StartUpLineEnds(benchmark::State& state, LineEnds ends) {
    const BenchFolder folder(ends);
    for (auto _ : state) {
        StartUpOnce(folder.Root());
    }
}
const struct {
    const char* name;
    LineEnds ends;
} kLineEnds[] = {{"StartUpLineEnds/CrLf", LineEnds::CrLf},
                 {"StartUpLineEnds/Lf", LineEnds::Lf},
                 {"StartUpLineEnds/Cr", LineEnds::Cr},
                 {"StartUpLineEnds/Mixed", LineEnds::Mixed}};

void RegisterLineEnds() {
    for (const auto& each : kLineEnds) {
        benchmark::RegisterBenchmark(each.name, StartUpLineEnds, each.ends)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    }
}

// The start-up on Japan Post's UTF-8 edition of the list, which the load turns
// into code page 932 on its way in. (A code page 932 list pays only for
// learning that it is not UTF-8: that is in StartUp.)
bool UseUtf8Edition(benchmark::State& state, const BenchFolder& folder) {
    if (!fs::exists(NUPIKA_REAL_UTF8_LIST)) {
        state.SkipWithError("utf_ken_all.zip is absent from the shared data folder");
        return false;
    }
    fs::copy_file(NUPIKA_REAL_UTF8_LIST, folder.List(), fs::copy_options::overwrite_existing);
    return true;
}

void StartUpUtf8Edition(benchmark::State& state) {
    const BenchFolder folder;
    if (!UseUtf8Edition(state, folder)) {
        return;
    }
    for (auto _ : state) {
        StartUpOnce(folder.Root());
    }
}
BENCHMARK(StartUpUtf8Edition)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void ColdStartUpUtf8Edition(benchmark::State& state) {
    const BenchFolder folder;
    if (UseUtf8Edition(state, folder)) {
        ColdStartUpIn(state, folder);
    }
}
BENCHMARK(ColdStartUpUtf8Edition)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// A store split once for the lookups, and queries drawn from the lists.
struct LookupFixture {
    BenchFolder folder{LineEnds::CrLf, true};
    SearchProgram store{folder.Use()};
    std::vector<AnsiString> prefectures;
    struct Address {
        AnsiString prefecture, city, town, code;
    };
    std::vector<Address> addresses;
    std::vector<AnsiString> officeCodes;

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
        if (BenchFolder::OfficesPresent()) {
            TStringList offices;
            offices.LoadFromFile(Utf8ToWide(NUPIKA_REAL_OFFICES));
            for (int i = 0; i < offices.Count(); i += offices.Count() / 300) {
                fields.SetCommaText(offices.Strings(i), 8);
                officeCodes.push_back(WideToAnsi(fields.Strings(7)));
            }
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

// Each drawn code is asked for once before the timing repeats any.
void GetOfficeAddresses(benchmark::State& state) {
    LookupFixture& f = Lookups();
    if (f.officeCodes.empty()) {
        state.SkipWithError("jigyosyo.zip is absent from ../shared/data");
        return;
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.store.GetAddresses(f.officeCodes[i++ % f.officeCodes.size()]));
    }
}
BENCHMARK(GetOfficeAddresses)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 &&
        (std::string(argv[1]) == kStartUpOnce || std::string(argv[1]) == kIconvDecodeOnce ||
         std::string(argv[1]) == kPlainSplitOnce)) {
        return RunJob(argv[1], argv[2]);
    }
    if (!bench_support::RealListPresent(NUPIKA_REAL_LIST)) {
        return 0;
    }
    bench_support::InitializeInterleaved(argc, argv);
    RegisterLineEnds();
    Application->Title = u"ヌピカ";
    bench_support::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    delete lookups;
    reporter.PrintRatio("start-up / iconv decode, in one process", "StartUp", "IconvDecode");
    reporter.PrintRatio("start-up / iconv decode, fresh processes", "ColdStartUp",
                        "ColdIconvDecode");
    reporter.PrintRatio(
        "a copy beside the owner / the owner, fresh processes (promised: at most 1.2)",
        "ColdStartUpBesideOwner", "ColdStartUp");
    reporter.PrintRatio("the owner / a plain split, fresh processes (about 1.3)", "ColdStartUp",
                        "ColdPlainSplit");
    reporter.PrintRatio(
        "start-up with the offices' list / without, fresh processes (promised: at most 1.15)",
        "ColdStartUpWithOffices", "ColdStartUp");
    reporter.PrintRatio("office code / national code, GetAddresses (promised: at most 2)",
                        "GetOfficeAddresses", "GetAddresses");
    reporter.PrintRatio("UTF-8 edition / code page 932 start-up, in one process",
                        "StartUpUtf8Edition", "StartUp");
    for (const auto& each : std::span(kLineEnds).subspan(1)) {
        const std::string what = std::string(each.name) + " / StartUpLineEnds/CrLf";
        reporter.PrintRatio(what.c_str(), each.name, kLineEnds[0].name);
    }
    benchmark::Shutdown();
    return 0;
}
