// Written addresses on Japan Post's national list, as their users meet them.
//
//   build-release/bench/address_bench
//
// FindManyAddresses is `nupika-lookup --find -q` given 100,000 written
// addresses through standard input in one run, a fresh process each time,
// start-up included: the offices' addresses as JIGYOSYO.CSV writes them, the
// national list's town areas with 丁目 and house numbers in several forms
// (some without the prefecture, some in kanji numerals, with buildings and
// rooms after them) and as their half-width readings, shuffled. The goal is
// at least 100,000 addresses a second (items_per_second) and a peak resident
// memory under 100 MiB (peak_MiB, as GNU time reports it).
//
// SearchIndexBuild is what the search window does when it is first opened:
// its index built from the list as the store holds it (still in its file).
// Keystroke is the search window's answer to each keystroke of parts typed
// character by character (あ, あさ, あさひ, … and 北, 北１, 北１条, …), the
// first 200 rows and the count: the goal is a median of at most 30 ms and no
// keystroke over 100 ms (median_ms, worst_ms).
//
// FinderBuild and FindInProcess are the finder's start and one find in a
// running process, for reference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "platform/AnsiString.h"
#include "platform/StringList.h"
#include "postal/AddressFinder.h"
#include "postal/AddressSearch.h"

namespace {

namespace fs = std::filesystem;

constexpr int kManyAddresses = 100000;
constexpr std::size_t kRowsShown = 200;

// Parts typed one character after another into the search box.
const std::vector<std::string> kTyped = {
    "あさひがおか",
    "北１条西２０",
    "旭ケ丘",
    "さっぽろしきたく",
    "東京都千代田区丸の内",
    "中央区銀座",
    "本町",
    "しんじゅくく",
    "アサヒ",
    "京都市中京区油屋町",
    "ふちゅうし",
    "十日町",
    "大字",
    "１",
};

std::vector<std::string> Prefixes() {
    std::vector<std::string> prefixes;
    for (const std::string& part : kTyped) {
        const std::u16string wide = Utf8ToWide(part);
        for (std::size_t n = 1; n <= wide.size(); ++n) {
            prefixes.push_back(WideToUtf8(wide.substr(0, n)));
        }
    }
    return prefixes;
}

std::u16string Field(const TStringList& fields, int i) {
    return i < fields.Count() ? fields.Strings(i) : std::u16string();
}

std::u16string WithoutNote(const std::u16string& town) {
    return town.substr(0, std::min(town.find(u'（'), town.find(u'(')));
}

std::u16string FullWidth(int n) {
    std::u16string text;
    for (const char c : std::to_string(n)) {
        text += static_cast<char16_t>(u'０' + (c - '0'));
    }
    return text;
}

std::u16string Kanji(int n) {
    static const std::u16string digits[] = {u"",   u"一", u"二", u"三", u"四",
                                            u"五", u"六", u"七", u"八", u"九"};
    std::u16string text = n >= 20 ? digits[n / 10] + u"十" : n >= 10 ? u"十" : u"";
    return text + digits[n % 10];
}

// A folder laid out as the program's own (the companion and data/KEN_ALL.CSV
// with data/JIGYOSYO.CSV beside it), with the written addresses to pipe.
class BenchFolder {
  public:
    BenchFolder() {
        root_ = bench_support::MakeCompanionFolder("nupika-address-bench", NUPIKA_LOOKUP,
                                                   NUPIKA_REAL_LIST, NUPIKA_REAL_OFFICES);
        WriteAddresses();
    }
    ~BenchFolder() { fs::remove_all(root_); }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    fs::path Program() const { return root_ / "nupika-lookup"; }
    fs::path Addresses() const { return root_ / "addresses.txt"; }
    fs::path List() const { return root_ / "data" / "KEN_ALL.CSV"; }

  private:
    void WriteAddresses() const {
        std::mt19937 random(20261216);
        const auto below = [&](int n) {
            return std::uniform_int_distribution<int>(0, n - 1)(random);
        };
        std::vector<std::u16string> written;
        TStringList fields;
        if (fs::exists(root_ / "data" / "JIGYOSYO.CSV")) {
            TStringList offices;
            offices.LoadFromFile((root_ / "data" / "JIGYOSYO.CSV").string());
            for (int i = 0; i < offices.Count(); ++i) {
                fields.SetCommaText(offices.Strings(i));
                written.push_back(Field(fields, 3) + Field(fields, 4) + Field(fields, 5) +
                                  Field(fields, 6));
            }
        }
        TStringList national;
        national.LoadFromFile(List().string());
        while (written.size() < static_cast<std::size_t>(kManyAddresses)) {
            fields.SetCommaText(national.Strings(below(national.Count())));
            const std::u16string town = WithoutNote(Field(fields, 8));
            if (town.find(u"場合") != std::u16string::npos) {
                continue;
            }
            const int chome = 1 + below(9);
            const int banchi = 1 + below(30);
            const int go = 1 + below(20);
            const std::u16string place = Field(fields, 7) + town;
            switch (below(6)) {
                case 0:
                    written.push_back(Field(fields, 6) + place + FullWidth(chome) + u"丁目" +
                                      FullWidth(banchi) + u"－" + FullWidth(go));
                    break;
                case 1:
                    written.push_back(
                        place + Utf8ToWide(std::to_string(banchi) + "-" + std::to_string(go)));
                    break;
                case 2:
                    written.push_back(Field(fields, 6) + u" " + place + Kanji(chome) + u"丁目" +
                                      Kanji(banchi) + u"番" + Kanji(go) + u"号");
                    break;
                case 3:
                    written.push_back(Field(fields, 6) + place + FullWidth(banchi) +
                                      u"番地　見本ビル" + FullWidth(go) + u"０１号室");
                    break;
                case 4:
                    written.push_back(Field(fields, 3) + Field(fields, 4) +
                                      WithoutNote(Field(fields, 5)));
                    break;
                default:
                    written.push_back(u"〒" + Field(fields, 2) + u" " + Field(fields, 6) + place);
                    break;
            }
        }
        std::shuffle(written.begin(), written.end(), random);
        std::ofstream out(Addresses(), std::ios::binary);
        for (int i = 0; i < kManyAddresses; ++i) {
            out << WideToUtf8(written[static_cast<std::size_t>(i)]) << '\n';
        }
    }

    fs::path root_;
};

BenchFolder* folder = nullptr;

void FindManyAddresses(benchmark::State& state) {
    // Status 1 is an answer too: some addresses stay candidates. The shell
    // that tells the two apart costs a millisecond of the run.
    const std::vector<std::string> find = {"/bin/sh", "-c", "\"$0\" --find -q; test $? -le 1",
                                           folder->Program().string()};
    for (auto _ : state) {
        const double seconds = bench_support::TimeFreshRun(find, folder->Addresses());
        if (seconds < 0) {
            state.SkipWithError("nupika-lookup --find failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kManyAddresses);
    const fs::path report = folder->Program().parent_path() / "peak_kib";
    bench_support::TimeFreshRun(
        {"/bin/sh", "-c", "/usr/bin/time -f %M -o \"$1\" \"$0\" --find -q; true",
         folder->Program().string(), report.string()},
        folder->Addresses());
    // GNU time writes its note of the status 1 before the figure.
    long kib = 0;
    std::ifstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        kib = std::atol(line.c_str());
    }
    state.counters["peak_MiB"] = static_cast<double>(kib) / 1024.0;
}
BENCHMARK(FindManyAddresses)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The national list as the store holds it after its start: still in its file.
std::unique_ptr<TStringList> LoadedList() {
    auto list = std::make_unique<TStringList>();
    list->LoadFromFile(folder->List().string());
    return list;
}

void SearchIndexBuild(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const auto list = LoadedList();
        state.ResumeTiming();
        const AddressSearch search(*list);
        benchmark::DoNotOptimize(&search);
    }
}
BENCHMARK(SearchIndexBuild)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

void Keystroke(benchmark::State& state) {
    const auto list = LoadedList();
    const AddressSearch search(*list);
    const std::vector<std::string> prefixes = Prefixes();
    std::vector<double> times;
    std::size_t next = 0;
    for (auto _ : state) {
        const std::string& part = prefixes[next++ % prefixes.size()];
        const auto start = std::chrono::steady_clock::now();
        const auto result = search.SearchUtf8(part, kRowsShown);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        benchmark::DoNotOptimize(result.total);
        state.SetIterationTime(took.count());
        times.push_back(took.count() * 1000.0);
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["worst_ms"] = times.back();
    state.counters["keystrokes"] = static_cast<double>(prefixes.size());
}
BENCHMARK(Keystroke)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(static_cast<benchmark::IterationCount>(Prefixes().size() * 5))
    ->Repetitions(3);

void FinderBuild(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const auto list = LoadedList();
        state.ResumeTiming();
        const AddressFinder finder(*list);
        benchmark::DoNotOptimize(&finder);
    }
}
BENCHMARK(FinderBuild)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

void FindInProcess(benchmark::State& state) {
    const auto list = LoadedList();
    const AddressFinder finder(*list);
    std::ifstream in(folder->Addresses());
    std::vector<std::string> written;
    for (std::string line; std::getline(in, line);) {
        written.push_back(line);
    }
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(finder.FindUtf8(written[next++ % written.size()]));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(FindInProcess)->Unit(benchmark::kMicrosecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    if (!bench_support::RealListPresent(NUPIKA_REAL_LIST)) {
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    BenchFolder bench;
    folder = &bench;
    benchmark::ConsoleReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
