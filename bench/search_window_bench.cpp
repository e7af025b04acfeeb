// The search window on Japan Post's national list, as its user meets it.
//
//   build-release/bench/search_window_bench
//
// FirstOpen is the first Ctrl+F of a run: the main window is up (the store
// has loaded and split the list), and the search window is opened, its index
// built from the list as the store holds it, until it is shown. Each
// repetition is a fresh process of this program (--first-open), headless
// (Qt's offscreen platform); index_MiB is what its resident memory grew by.
//
// Keystroke is the window's answer to each key of parts typed character by
// character (あ, あさ, あさひ, … and 北, 北１, 北１条, …): from the key's text
// reaching the box to the list and the count drawn again, the search, the
// new rows and the repaint included. The goal is a median of at most 30 ms
// and no keystroke over 100 ms (median_ms, worst_ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "platform/Application.h"
#include "ui/SearchWindow.h"
#include "ui/Unit1.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Parts typed one character after another into the search box.
const std::vector<QString> kTyped = {
    QStringLiteral("あさひがおか"),
    QStringLiteral("北１条西２０"),
    QStringLiteral("旭ケ丘"),
    QStringLiteral("さっぽろしきたく"),
    QStringLiteral("東京都千代田区丸の内"),
    QStringLiteral("中央区銀座"),
    QStringLiteral("本町"),
    QStringLiteral("しんじゅくく"),
    QStringLiteral("京都市中京区油屋町"),
    QStringLiteral("十日町"),
};

// The resident memory of this process in MiB.
double ResidentMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
        }
    }
    return 0.0;
}

// A folder laid out as the program's own, the real list in data/.
fs::path MakeRunFolder() {
    fs::path root = bench_support::MakeTempFolder("nupika-search-bench");
    fs::create_directory(root / "data");
    fs::create_symlink(NUPIKA_REAL_LIST, root / "data" / "KEN_ALL.CSV");
    return root;
}

// The program's start in this process: the main window on the folder's list.
std::unique_ptr<TForm1> StartIn(const fs::path& root) {
    Application->OverrideExeName((root / "nupika").string());
    Application->Title = u"ヌピカ";
    auto form = std::make_unique<TForm1>();
    form->show();
    QCoreApplication::processEvents();
    return form;
}

// --first-open FOLDER REPORT: the start, then the first Ctrl+F timed; writes
// the seconds and the growth of resident memory to REPORT.
int FirstOpenChild(const fs::path& root, const fs::path& report) {
    std::unique_ptr<TForm1> form = StartIn(root);
    const double before = ResidentMiB();
    const Clock::time_point start = Clock::now();
    form->Find1Click();
    QCoreApplication::processEvents();
    const std::chrono::duration<double> took = Clock::now() - start;
    if (form->Search == nullptr || !form->Search->isVisible()) {
        return 1;
    }
    std::ofstream(report) << took.count() << ' ' << ResidentMiB() - before << '\n';
    return 0;
}

const char* selfPath = nullptr;
fs::path* runFolder = nullptr;

void FirstOpen(benchmark::State& state) {
    const std::string report = (*runFolder / "first-open").string();
    const std::string root = runFolder->string();
    std::vector<char*> argv = {const_cast<char*>(selfPath), const_cast<char*>("--first-open"),
                               const_cast<char*>(root.c_str()), const_cast<char*>(report.c_str()),
                               nullptr};
    double grown = 0.0;
    for (auto _ : state) {
        if (bench_support::TimeFreshProcess(selfPath, argv.data()) < 0) {
            state.SkipWithError("the first open failed");
            return;
        }
        double seconds = 0.0;
        std::ifstream(report) >> seconds >> grown;
        state.SetIterationTime(seconds);
    }
    state.counters["index_MiB"] = grown;
}
BENCHMARK(FirstOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(7);

void Keystroke(benchmark::State& state) {
    std::unique_ptr<TForm1> form = StartIn(*runFolder);
    form->Find1Click();
    SearchWindow& search = *form->Search;
    QCoreApplication::processEvents();
    std::vector<double> times;
    for (auto _ : state) {
        for (const QString& part : kTyped) {
            search.PartEdit->clear();
            QCoreApplication::processEvents();
            for (const QChar typed : part) {
                const Clock::time_point start = Clock::now();
                QInputMethodEvent committed;
                committed.setCommitString(typed);
                QApplication::sendEvent(search.PartEdit, &committed);
                search.CountLabel->repaint();
                search.MatchList->viewport()->repaint();
                const std::chrono::duration<double> took = Clock::now() - start;
                times.push_back(took.count() * 1000.0);
            }
        }
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["worst_ms"] = times.back();
    state.counters["keystrokes"] = static_cast<double>(times.size());
}
BENCHMARK(Keystroke)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    // Headless: what is measured is the window's own work, not a display's.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char* const programName = argv[0];
    Application->Initialize(programName);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--first-open") == 0) {
        return FirstOpenChild(argv[2], argv[3]);
    }
    if (!bench_support::RealListPresent(NUPIKA_REAL_LIST)) {
        return 0;
    }
    selfPath = programName;
    fs::path root = MakeRunFolder();
    runFolder = &root;
    benchmark::Initialize(&argc, argv);
    benchmark::ConsoleReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    fs::remove_all(root);
    return 0;
}
