// The real program on a real X server with a real window manager, driven by
// real key presses and mouse clicks, read back from the clipboard, window
// titles and the file system: what only a desktop shows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Desktop.h"
#include "DesktopSuite.h"
#include "ScreenReader.h"
#include "support/AddressSample.h"
#include "support/TestSupport.h"

namespace {

using desktop::Desktop;
using desktop::Process;
using desktop::WaitUntil;
using testing_support::A;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The window's client area: the menu bar, then the layout's 616 x 466.
constexpr int kClientHeight = 466;

// Where the program is laid out to run, as the run command lays it out: the
// executable, data/ with the list and about.dat, and the link file, in a
// folder of its own that is also its working folder.
enum class List { Sample, Real, None };

class ProgramFolder {
  public:
    explicit ProgramFolder(List list) {
        // A copy, not a link: the program finds its data beside its own file.
        fs::copy_file(NUPIKA_EXECUTABLE, root_ / "nupika");
        fs::copy_file(NUPIKA_LOOKUP, root_ / "nupika-lookup");
        fs::create_directory(root_ / "bin");
        if (list == List::None) {
            return;
        }
        fs::create_directory(root_ / "data");
        const fs::path sample = NUPIKA_SAMPLE_DATA;
        if (list == List::Real) {
            fs::create_symlink(testing_support::RealListPath(), root_ / "data" / "KEN_ALL.CSV");
        } else {
            fs::copy_file(sample / "KEN_ALL.CSV", root_ / "data" / "KEN_ALL.CSV");
            fs::copy_file(sample / "JIGYOSYO.CSV", root_ / "data" / "JIGYOSYO.CSV");
        }
        fs::copy_file(sample / "about.dat", root_ / "data" / "about.dat");
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    fs::path Root() const { return root_.Path(); }
    fs::path Cache() const { return root_ / "data" / "prefectures"; }
    fs::path Log() const { return root_ / "nupika.log"; }
    fs::path ListFile() const { return root_ / "data" / "KEN_ALL.CSV"; }

    // Our own list in place of the one laid out: UTF-8 lines, written in
    // code page 932 with CR LF, as Japan Post writes it.
    void WriteList(const std::vector<std::string>& lines) const {
        std::string bytes;
        for (const std::string& line : lines) {
            bytes += testing_support::A(line) + "\r\n";
        }
        testing_support::WriteFile(ListFile(), bytes);
    }

    void WriteLinkFile(const std::string& bytes) const {
        testing_support::WriteFile(root_ / "最新版のダウンロード.html", bytes);
    }

    // The desktop's opener, as the program finds it first on PATH: it notes
    // its arguments and its process id, then runs `body`.
    void StandInOpener(const std::string& body) const {
        const fs::path script = root_ / "bin" / "xdg-open";
        testing_support::WriteFile(
            script,
            "#!/bin/sh\n"
            "PATH=/usr/bin:/bin\n"
            "log='" +
                OpenerLog().string() +
                "'\n"
                "printf '%s\\n' \"$#\" > \"$log.new\"\n"
                "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$log.new\"; done\n"
                "echo $$ > '" +
                OpenerPid().string() +
                "'\n"
                "mv \"$log.new\" \"$log\"\n" +
                body + "\n");
        ::chmod(script.c_str(), 0755);
    }
    fs::path OpenerLog() const { return root_ / "opener.log"; }
    fs::path OpenerPid() const { return root_ / "opener.pid"; }

    // Starts the program in this folder on the desktop; `bin` (the stand-in
    // opener) comes first on PATH, or is all of PATH.
    std::unique_ptr<Process> Start(const Desktop& desktop,
                                   const std::vector<std::string>& args = {},
                                   bool onlyOwnPath = false,
                                   const desktop::Environment* base = nullptr) const {
        desktop::Environment env = base != nullptr ? *base : desktop.Env();
        const std::string bin = (root_ / "bin").string();
        env.Set("PATH", onlyOwnPath ? bin : bin + ":" + env.Get("PATH"));
        desktop::SuppressSystemLeaks(env);
        for (const auto& [name, value] : extraEnv_) {
            env.Set(name, value);
        }
        std::vector<std::string> argv = {(root_ / "nupika").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return std::make_unique<Process>(argv, env, root_.Path(), Log());
    }

    // A setting of the environment the program is started with.
    void SetEnv(const std::string& name, const std::string& value) {
        extraEnv_.emplace_back(name, value);
    }

  private:
    testing_support::TempFolder root_{"nupika-desktop"};
    std::vector<std::pair<std::string, std::string>> extraEnv_;
};

// The first five lines of the link file, the link being the sixth.
std::string FiveLines() {
    return "<html>\n<head>\n<title>" + A("最新版") + "</title>\n</head>\n<body>\n";
}

class DesktopScenario : public desktop::DesktopSuite {
  protected:
    // A copy of the program started on the desktop, with its main window.
    struct Started {
        std::unique_ptr<Process> program;
        std::string window;  // empty when it did not come
    };
    Started Open(const ProgramFolder& folder, const std::vector<std::string>& args = {},
                 bool onlyOwnPath = false) const {
        Started started{folder.Start(D(), args, onlyOwnPath), {}};
        started.window = MainWindow(*started.program);
        return started;
    }

    // The program's main window, once it is there, made the active window.
    std::string MainWindow(const Process& program) const {
        const std::string window = D().WaitForWindow(program.Pid(), "^ヌピカ$");
        EXPECT_FALSE(window.empty()) << "the main window did not appear";
        if (!window.empty()) {
            EXPECT_TRUE(D().Activate(window));
        }
        return window;
    }

    // Waits until a window of the program with this title (a regular
    // expression), other than `other`, is the active one: a box it opened.
    std::string ActiveBox(const Process& program, const std::string& title,
                          const std::string& other = {}) const {
        std::string box;
        WaitUntil([&] {
            const std::string active = D().ActiveWindow();
            for (const std::string& window : D().Windows(program.Pid(), title)) {
                if (window == active && window != other) {
                    box = window;
                    return true;
                }
            }
            return false;
        });
        return box;
    }

    // Clicks a point of the layout (as placed inside the client area below
    // the menu bar).
    void ClickLayout(const std::string& window, int x, int y) const {
        const int menuBar = D().Size(window).second - kClientHeight;
        D().Click(window, x, menuBar + y);
    }

    // The code-mode button, clicked on its mark, 16 + 16 px from the left.
    void ClickCodeMode(const std::string& window) const {
        ClickLayout(window, 16 + 16 + 6, 32 + 170 + 8);
    }

    // The copy button, clicked: the information box is answered, and the
    // clipboard's text returned.
    std::string CopyResult(const Process& program, const std::string& window) const {
        ClickLayout(window, 464 + 68, 426 + 12);
        const std::string box = ActiveBox(program, "^情報$");
        EXPECT_FALSE(box.empty()) << "no information box after the copy button";
        if (box.empty()) {
            return {};
        }
        D().Keys({"Return"});
        EXPECT_TRUE(WaitUntil([&] { return D().ActiveWindow() == window; }));
        return D().Clipboard();
    }

    // The program ends by itself, with status 0 and no sanitizer report.
    void ExpectCleanEnd(Process& program, const ProgramFolder& folder) const {
        const auto status = program.WaitForExit(60s);
        ASSERT_TRUE(status.has_value()) << "the program did not end";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
        desktop::ExpectNoSanitizerReport(testing_support::ReadFile(folder.Log()));
    }
};

TEST_F(DesktopScenario, ArrowKeysSwitchModesAndTheFocusGoesWhereTheModeWantsIt) {
    ProgramFolder folder(List::Sample);
    auto [program, window] = Open(folder);
    ASSERT_FALSE(window.empty());

    // The checked mode button has the focus at start: Down, and the digits go
    // into the code box; after the search, arrow keys leave the result alone.
    D().Keys({"Down"});
    D().Type("0609901");
    D().Keys({"Tab", "space", "Down", "Up", "Down"});
    EXPECT_EQ(CopyResult(*program, window), "北海道札幌市中央区見本町");

    // Back from the copy button to the checked mode button, then Up: address
    // mode, and the arrow keys step the lists.
    D().Keys({"shift+Tab", "shift+Tab", "shift+Tab", "Up", "Down", "Tab", "Down", "Tab", "Down",
              "Down", "Tab", "space"});
    EXPECT_EQ(CopyResult(*program, window), "0609901");

    D().Keys({"ctrl+e"});
    ExpectCleanEnd(*program, folder);
    EXPECT_FALSE(fs::exists(folder.Cache()));
}

// What a screen reader finds on the accessibility bus, one fact a line.
std::string ScreenReader(const Desktop& desktop, pid_t program,
                         const std::vector<std::string>& command) {
    std::vector<std::string> argv = {"/usr/bin/python3", NUPIKA_ACCESSIBILITY_SCRIPT,
                                     std::to_string(program)};
    argv.insert(argv.end(), command.begin(), command.end());
    const desktop::Output output = desktop::RunCommand(argv, desktop.Env(), 120s);
    EXPECT_EQ(output.status, 0) << output.text;
    return output.text;
}

TEST_F(DesktopScenario, AScreenReaderTellsTheControlsApartAndRunsACodeSearch) {
    ProgramFolder folder(List::Sample);
    folder.SetEnv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    auto [program, window] = Open(folder);
    ASSERT_FALSE(window.empty());

    EXPECT_EQ(ScreenReader(D(), program->Pid(), {"names"}),
              "list: 都道府県 labelled by: ['都道府県：']\n"
              "list: 市区町村 labelled by: ['市区町村：']\n"
              "list: 町域 labelled by: ['町域：']\n"
              "toolbar button: 終了\n"
              "toolbar button: 本アプリケーションについて\n"
              "toolbar button: 住所の一部から探す\n"
              "text box: 郵便番号\n"
              "text box: 検索結果\n");
    // A prefecture chosen with an arrow key: the list's item list says which.
    D().Keys({"Tab", "Down"});
    EXPECT_EQ(ScreenReader(D(), program->Pid(), {"list", "都道府県"}),
              "actions: ['ShowMenu', 'Press', 'SetFocus']\n"
              "selected: 北海道\n");
    EXPECT_EQ(ScreenReader(D(), program->Pid(), {"search", "0609901"}),
              "result: 北海道札幌市中央区見本町\n");
    EXPECT_TRUE(WaitUntil([&] { return D().Clipboard() == "北海道札幌市中央区見本町"; }));
    EXPECT_TRUE(WaitUntil([&] { return D().Windows(program->Pid(), "^情報$").empty(); }))
        << "the information box is still open";

    D().Keys({"ctrl+a"});
    const std::string about = ActiveBox(*program, "^本アプリケーションについて$");
    ASSERT_FALSE(about.empty());
    const std::string image = ScreenReader(D(), program->Pid(), {"image"});
    EXPECT_NE(image.find("image: ヌピカのアイコン\n"), std::string::npos) << image;
    EXPECT_NE(image.find("image description: 対角線"), std::string::npos) << image;
    D().Keys({"Return"});

    D().Keys({"ctrl+e"});
    ExpectCleanEnd(*program, folder);
}

// A blind user with a real screen reader: what Orca says at each key. Each
// scenario writes its transcript (keys → what was said) to its output.
class ScreenReaderScenario : public DesktopScenario {
  protected:
    void SetUp() override {
        DesktopScenario::SetUp();
        try {
            reader_ = std::make_unique<desktop::ScreenReader>(D());
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
    }
    void TearDown() override { reader_.reset(); }

    // The program, started with the screen reader listening, once Orca has
    // read its window and the mode button that has the focus.
    Started OpenAndHear(const ProgramFolder& folder) {
        Started started = Open(folder);
        EXPECT_TRUE(
            desktop::Said(R().WaitFor(0, "住所から郵便番号を探す"), "住所から郵便番号を探す"))
            << "Orca did not read the window (see " << R().Log() << ")";
        return started;
    }

    const desktop::ScreenReader& R() const { return *reader_; }

    // Ctrl+E once the screen reader has gone. Qt's bridge holds each key
    // event for a screen reader that listens to keys until it answers, and
    // the release of the key that ends the program would still be held at
    // the end: a leak of Qt's that the sanitizers would report as ours.
    void EndWithoutScreenReader(Process& program, const ProgramFolder& folder) {
        reader_.reset();
        D().Keys({"ctrl+e"});
        ExpectCleanEnd(program, folder);
    }

  private:
    std::unique_ptr<desktop::ScreenReader> reader_;
};

using desktop::Said;

TEST_F(ScreenReaderScenario, AnAddressSearchIsHeardItemByItem) {
    ProgramFolder folder(List::Sample);
    auto [program, window] = OpenAndHear(folder);
    ASSERT_FALSE(window.empty());

    EXPECT_TRUE(Said(R().Press({"Tab"}, "都道府県"), "都道府県"));
    // Each arrow key on a closed list says the item chosen, and nothing of
    // the lists below, which the program refills.
    for (const auto& [key, item] :
         {std::pair{"Down", "北海道"}, std::pair{"Down", "東京都"}, std::pair{"Up", "北海道"}}) {
        const auto said = R().Press({key}, item);
        EXPECT_TRUE(Said(said, item)) << key;
        EXPECT_FALSE(Said(said, "市区町村") || Said(said, "（なし）")) << key;
    }
    EXPECT_TRUE(Said(R().Press({"Tab"}, "市区町村"), "市区町村"));
    const auto city = R().Press({"Down"}, "札幌市中央区");
    EXPECT_TRUE(Said(city, "札幌市中央区"));
    EXPECT_FALSE(Said(city, "町域") || Said(city, "（なし）"));
    EXPECT_TRUE(Said(R().Press({"Tab"}, "町域"), "町域"));
    EXPECT_TRUE(Said(R().Press({"Down", "Down"}, "見本町"), "見本町"));
    EXPECT_TRUE(Said(R().Press({"Tab"}, "検索"), "push button"));

    // 検索: the result box and the code in it.
    const auto result = R().Press({"Return"}, "0609901");
    EXPECT_TRUE(Said(result, "検索結果"));
    EXPECT_TRUE(Said(result, "0609901"));

    // Back over the lists: each says its name and its chosen item.
    for (const auto& [list, item] :
         {std::pair{"町域", "見本町"}, std::pair{"市区町村", "札幌市中央区"},
          std::pair{"都道府県", "北海道"}}) {
        const auto said = R().Press({"shift+Tab"}, item);
        EXPECT_TRUE(Said(said, list)) << list;
        EXPECT_TRUE(Said(said, item)) << list;
    }

    EndWithoutScreenReader(*program, folder);
}

TEST_F(ScreenReaderScenario, ACodeSearchTheMenusAndTheAboutBoxAreHeard) {
    ProgramFolder folder(List::Sample);
    auto [program, window] = OpenAndHear(folder);
    ASSERT_FALSE(window.empty());

    // Code mode: the mode, what to type, and why 検索 waits.
    const auto mode = R().Press({"Down"}, "※ハイフンを入れずに7桁の数字を入力");
    EXPECT_TRUE(Said(mode, "郵便番号から住所を探す"));
    EXPECT_TRUE(Said(mode, "※ハイフンを入れずに7桁の数字を入力"));
    EXPECT_TRUE(Said(mode, "検索ボタン"));
    R().Type("4529901", "1");
    EXPECT_TRUE(Said(R().Press({"Tab"}, "検索"), "push button"));
    const auto result = R().Press({"Return"}, "愛知県清須市見本東");
    EXPECT_TRUE(Said(result, "検索結果"));
    EXPECT_TRUE(Said(result, "愛知県清須市見本東"));

    // The About box reads its version line; Escape closes it.
    const auto about = R().Press({"ctrl+a"}, "バージョン 5.0.0");
    EXPECT_TRUE(Said(about, "本アプリケーションについて"));
    EXPECT_TRUE(Said(about, "バージョン 5.0.0"));
    EXPECT_TRUE(Said(R().Press({"Escape"}, "検索結果"), "検索結果"));
    EXPECT_TRUE(D().Windows(program->Pid(), "^本アプリケーションについて$").empty());

    // The menus by keys: each menu is named, each shortcut said with its item.
    EXPECT_TRUE(Said(R().Press({"F10"}, "ファイル"), "ファイル"));
    const auto find = R().Press({"Down"}, "住所の一部から探す");
    EXPECT_TRUE(Said(find, "Ctrl+F")) << "no shortcut with 住所の一部から探す";
    const auto exit = R().Press({"Down"}, "終了");
    EXPECT_TRUE(Said(exit, "Ctrl+E")) << "no shortcut with 終了";
    EXPECT_TRUE(Said(R().Press({"Right"}, "ヘルプ"), "ヘルプ"));
    EXPECT_TRUE(Said(R().Press({"Down"}, "最新版のダウンロード"), "最新版のダウンロード"));
    const auto aboutItem = R().Press({"Down"}, "本アプリケーションについて");
    EXPECT_TRUE(Said(aboutItem, "Ctrl+A")) << "no shortcut with 本アプリケーションについて";
    // Out of the menus one Escape at a time, each heard before the next.
    std::vector<std::string> back;
    for (int escape = 0; escape < 3 && !Said(back, "検索結果"); ++escape) {
        const auto said = R().Press({"Escape"}, "escape");
        back.insert(back.end(), said.begin(), said.end());
    }
    ASSERT_TRUE(Said(back, "検索結果")) << "the focus did not come back from the menus";

    // Orca's review of the window, line by line upwards from the result:
    // 検索, then the code row; the dividing line between them is no line.
    R().Press({"KP_Up"}, "愛知県清須市見本東");
    std::vector<std::string> lines;
    for (int line = 0; line < 6 && !Said(lines, "郵便番号："); ++line) {
        const auto said = R().Press({"KP_Home"}, "", 20s);
        lines.insert(lines.end(), said.begin(), said.end());
    }
    ASSERT_TRUE(Said(lines, "郵便番号：")) << "the review never reached the code row";
    EXPECT_FALSE(Said(lines, "検索処理") || Said(lines, "separator"));
    EXPECT_TRUE(Said(lines, "検索"));

    EndWithoutScreenReader(*program, folder);
}

// The search by any part of an address with a screen reader: the box says
// what it is for, each row is heard with its code, and a row chosen is heard
// as the main window's result.
TEST_F(ScreenReaderScenario, ARowChosenInTheSearchIsHeardAsTheResult) {
    ProgramFolder folder(List::Sample);
    folder.WriteList(testing_support::AddressSampleLines());
    auto [program, window] = OpenAndHear(folder);
    ASSERT_FALSE(window.empty());

    const auto box = R().Press({"ctrl+f"}, "住所の一部またはよみがな");
    EXPECT_TRUE(Said(box, "住所の一部またはよみがな"));
    const std::size_t typed = R().Spoken().size();
    ScreenReader(D(), program->Pid(), {"type", "住所の一部またはよみがな", "北１条西"});
    R().WaitFor(typed, "西", 20s);
    const auto row = R().Press({"Down"}, "北一条西");
    EXPECT_TRUE(Said(row, "0600001")) << "no code with the row";
    EXPECT_TRUE(Said(row, "北海道札幌市中央区北一条西（１～１９丁目）"));
    EXPECT_TRUE(Said(row, "2 件"));
    const auto next = R().Press({"Down"}, "0640821");
    EXPECT_TRUE(Said(next, "北海道札幌市中央区北一条西（２０～２８丁目）"));

    const auto result = R().Press({"Return"}, "２０～２８丁目");
    EXPECT_TRUE(Said(result, "検索結果"));
    EXPECT_TRUE(Said(result, "0640821"));
    EXPECT_TRUE(Said(result, "北海道札幌市中央区北一条西（２０～２８丁目）"));

    EndWithoutScreenReader(*program, folder);
}

TEST_F(DesktopScenario, TheKeyboardAloneSearchesCopiesAndPastesCodesAsWritten) {
    ProgramFolder folder(List::Sample);
    auto [program, window] = Open(folder);
    ASSERT_FALSE(window.empty());

    // Address mode through Tab and the arrow keys; Return presses 検索 and
    // the keypad's Enter 検索結果のコピー.
    D().Keys(
        {"Tab", "Down", "Tab", "Down", "Tab", "Down", "Down", "Tab", "Return", "Tab", "KP_Enter"});
    ASSERT_FALSE(ActiveBox(*program, "^情報$").empty()) << "no information box after KP_Enter";
    D().Keys({"Return"});
    EXPECT_TRUE(WaitUntil([&] { return D().ActiveWindow() == window; }));
    EXPECT_EQ(D().Clipboard(), "0609901");

    // A code copied as people write it, pasted with Ctrl+V: its digits.
    ClickCodeMode(window);
    {
        auto holder = D().OfferClipboard("〒０６０-９９０１\n");
        D().Keys({"ctrl+v", "Tab", "Return"});
        // Shift+F10 on the result box: its menu, whose one item copies the
        // first line, selected from the keyboard.
        D().Keys({"ctrl+Home", "shift+End", "shift+F10"});
        D().Keys({"Down", "Return"});
        EXPECT_TRUE(WaitUntil([&] { return D().Clipboard() == "北海道札幌市中央区見本町"; }))
            << D().Clipboard();
    }

    // Shift+F10 on the code box: its menu, whose one item pastes.
    {
        auto holder = D().OfferClipboard(" 060-9901 ");
        ClickLayout(window, 80 + 27, 32 + 190 + 10);
        D().Keys({"End", "shift+Home", "shift+F10"});
        D().Keys({"Down", "Return", "Tab", "Return", "Tab", "Return"});
        ASSERT_FALSE(ActiveBox(*program, "^情報$").empty()) << "no information box";
        D().Keys({"Return"});
        EXPECT_TRUE(WaitUntil([&] { return D().Clipboard() == "北海道札幌市中央区見本町"; }))
            << D().Clipboard();
    }

    D().Keys({"ctrl+e"});
    ExpectCleanEnd(*program, folder);
}

// The search by any part of an address, as a user meets it: Ctrl+F opens it
// beside the main window; a reading, then a written town, typed; the list
// follows; a row chosen shows its code's addresses in the main window, where
// they are copied by keys; Ctrl+F brings the same search back, Escape closes
// it. Japanese goes into the box through the accessibility bus's editable
// text, a character at a time: xdotool types a character that the keyboard
// map lacks through a key it remaps for it, which the program may read
// before the new map has reached it (a character lost, a full-width digit
// taken as its ASCII one).
TEST_F(DesktopScenario, APartOfAnAddressFindsItsRowAndTheCodeSearchShowsIt) {
    ProgramFolder folder(List::Sample);
    folder.WriteList(testing_support::AddressSampleLines());
    folder.SetEnv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    auto [program, window] = Open(folder);
    ASSERT_FALSE(window.empty());
    const pid_t pid = program->Pid();

    D().Keys({"ctrl+f"});
    const std::string search = ActiveBox(*program, "^住所の一部から探す - ヌピカ$", window);
    ASSERT_FALSE(search.empty()) << "Ctrl+F opened no search window";
    EXPECT_EQ(ScreenReader(D(), pid, {"type", "住所の一部またはよみがな", "あさひがおか"}),
              "text: あさひがおか\n");
    std::string rows = ScreenReader(D(), pid, {"rows", "該当する住所"});
    EXPECT_EQ(rows.substr(0, rows.find('\n')),
              "description: 1 件。Enter キーで、選んだ郵便番号の住所をメイン画面に表示します。"
              "上矢印キーで先頭から入力欄に戻ります");
    EXPECT_NE(rows.find("\nrow: 0640941　北海道札幌市中央区旭ケ丘\n"), std::string::npos) << rows;

    // A new search: the old text selected and taken away by keys.
    D().Keys({"ctrl+a", "BackSpace"});
    EXPECT_EQ(ScreenReader(D(), pid, {"type", "住所の一部またはよみがな", "北１条西２０"}),
              "text: 北１条西２０\n");
    rows = ScreenReader(D(), pid, {"rows", "該当する住所"});
    EXPECT_NE(rows.find("\nrow: 0640821　北海道札幌市中央区北一条西（２０～２８丁目）\n"),
              std::string::npos)
        << rows;
    EXPECT_EQ(rows.find("0600001"), std::string::npos) << rows;
    // Two keys less: both parts of 北一条西.
    D().Keys({"BackSpace", "BackSpace"});
    EXPECT_TRUE(WaitUntil([&] {
        rows = ScreenReader(D(), pid, {"rows", "該当する住所"});
        return rows.find("0600001") != std::string::npos;
    })) << rows;
    EXPECT_NE(rows.find("description: 2 件。"), std::string::npos) << rows;

    // Into the list, to its second row, chosen.
    D().Keys({"Down", "Down", "Return"});
    EXPECT_TRUE(WaitUntil([&] { return D().ActiveWindow() == window; }))
        << "the main window did not come back";
    EXPECT_EQ(ScreenReader(D(), pid, {"text", "郵便番号"}), "text: 0640821\n");
    // The result box has the focus: copied by keys, as after 検索.
    const std::string address = "北海道札幌市中央区北一条西（２０～２８丁目）";
    D().Keys({"ctrl+shift+End", "ctrl+c"});
    EXPECT_TRUE(WaitUntil([&] { return D().Clipboard() == address; })) << D().Clipboard();
    EXPECT_EQ(CopyResult(*program, window), address);
    // Still open beside the main window.
    EXPECT_EQ(D().Windows(pid, "^住所の一部から探す - ヌピカ$"), std::vector<std::string>{search});

    // Ctrl+F: the same window, as it was left; Escape closes it.
    D().Keys({"ctrl+f"});
    EXPECT_EQ(ActiveBox(*program, "^住所の一部から探す - ヌピカ$", window), search);
    EXPECT_EQ(ScreenReader(D(), pid, {"text", "住所の一部またはよみがな"}), "text: 北１条西\n");
    D().Keys({"Escape"});
    EXPECT_TRUE(WaitUntil([&] { return D().Windows(pid, "^住所の一部から探す").empty(); }))
        << "Escape did not close the search";
    EXPECT_TRUE(WaitUntil([&] { return D().ActiveWindow() == window; }));

    D().Keys({"ctrl+e"});
    ExpectCleanEnd(*program, folder);
    EXPECT_FALSE(fs::exists(folder.Cache()));
}

TEST_F(DesktopScenario, EveryWindowCarriesTheProgramsIcon) {
    ProgramFolder folder(List::Sample);
    auto [program, window] = Open(folder);
    ASSERT_FALSE(window.empty());
    const std::vector<std::string> sizes = {"16x16", "24x24", "32x32", "48x48", "256x256"};
    EXPECT_EQ(D().IconSizes(window), sizes);

    D().Keys({"ctrl+a"});
    const std::string about = ActiveBox(*program, "^本アプリケーションについて$");
    ASSERT_FALSE(about.empty());
    EXPECT_EQ(D().IconSizes(about), sizes);
    D().Keys({"Return"});

    ClickCodeMode(window);
    D().Type("0609901");
    D().Keys({"Tab", "Return", "Tab", "Return"});
    const std::string information = ActiveBox(*program, "^情報$");
    ASSERT_FALSE(information.empty());
    EXPECT_EQ(D().IconSizes(information), sizes);
    D().Keys({"Return"});

    D().Keys({"ctrl+e"});
    ExpectCleanEnd(*program, folder);
}

// Asks the window manager to minimise a box of the program, and tells whether
// the box came back: the window manager did minimise it (its WM_STATE changed,
// watched from before the request), and then it is shown again and active.
// xprop reads the state when it meets each change, so a box that comes back
// at once may be reported Normal twice, never Iconic: two reports since the
// request tell the minimising as well.
bool ComesBackWhenMinimised(const Desktop& desktop, const std::string& box, const fs::path& logs) {
    const fs::path states = logs / ("wm-state-" + box + ".txt");
    Process spy({"xprop", "-spy", "-id", box, "WM_STATE"}, desktop.Env(), logs, states);
    const auto reports = [&] {
        std::vector<std::string> lines;
        std::istringstream text(testing_support::ReadFile(states));
        for (std::string line; std::getline(text, line);) {
            if (line.find("window state:") != std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    };
    if (!WaitUntil([&] { return !reports().empty(); }, 10s)) {
        return false;
    }
    const std::size_t before = reports().size();
    desktop.Xdotool({"windowminimize", box});
    const auto minimised = [&] {
        const std::vector<std::string> now = reports();
        return now.size() >= before + 2 ||
               std::any_of(now.begin() + static_cast<std::ptrdiff_t>(before), now.end(),
                           [](const std::string& line) {
                               return line.find("Iconic") != std::string::npos;
                           });
    };
    if (!WaitUntil(minimised, 30s)) {
        ADD_FAILURE() << "the window manager did not minimise the box:\n"
                      << testing_support::ReadFile(states);
        return false;
    }
    return WaitUntil([&] {
        const std::vector<std::string> now = reports();
        return now.back().find("Normal") != std::string::npos && desktop.ActiveWindow() == box;
    });
}

// Some window managers (openbox) put a minimise button on every dialog; a
// modal box minimised would leave the window below deaf, with nothing on
// screen to bring it back. It comes straight back instead.
TEST_F(DesktopScenario, AModalBoxComesBackWhenMinimised) {
    ProgramFolder folder(List::Sample);
    auto [program, window] = Open(folder);
    ASSERT_FALSE(window.empty());

    D().Keys({"ctrl+a"});
    const std::string about = ActiveBox(*program, "^本アプリケーションについて$");
    ASSERT_FALSE(about.empty());
    EXPECT_TRUE(ComesBackWhenMinimised(D(), about, folder.Root()));
    D().Keys({"Return"});
    EXPECT_TRUE(WaitUntil([&] { return D().ActiveWindow() == window; }));

    ClickCodeMode(window);
    D().Type("0609901");
    D().Keys({"Tab", "Return", "Tab", "Return"});
    const std::string information = ActiveBox(*program, "^情報$");
    ASSERT_FALSE(information.empty());
    EXPECT_TRUE(ComesBackWhenMinimised(D(), information, folder.Root()));
    D().Keys({"Return"});
    EXPECT_TRUE(WaitUntil([&] { return D().ActiveWindow() == window; }));

    D().Keys({"ctrl+e"});
    ExpectCleanEnd(*program, folder);
}

TEST_F(DesktopScenario, QtsOwnCommandLineOptionsTakeNoEffect) {
    ProgramFolder folder(List::Sample);
    auto [program, window] = Open(folder, {"-qwindowtitle", "別名", "-reverse"});
    ASSERT_FALSE(window.empty());
    EXPECT_TRUE(D().Windows(program->Pid(), "別名").empty());

    // Left to right as laid out: the code-mode button is where the layout
    // puts it.
    ClickCodeMode(window);
    D().Type("0609901");
    D().Keys({"Tab", "space"});
    EXPECT_EQ(CopyResult(*program, window), "北海道札幌市中央区見本町");

    D().Keys({"ctrl+e"});
    ExpectCleanEnd(*program, folder);
}

TEST_F(DesktopScenario, WithoutDataFolderEachFatalBoxWaitsForTheUser) {
    ProgramFolder folder(List::None);
    auto program = folder.Start(D());

    // The list cannot be read; then the cache cannot be made. The end was
    // asked for after the first box, and the second still waits.
    const std::string first = ActiveBox(*program, "^例外 - ヌピカ$");
    ASSERT_FALSE(first.empty()) << "no fatal error box at start";
    D().Keys({"Return"});
    const std::string second = ActiveBox(*program, "^例外 - ヌピカ$", first);
    ASSERT_FALSE(second.empty()) << "no second fatal error box";
    EXPECT_FALSE(WaitUntil([&] { return D().Windows(program->Pid(), "^例外").empty(); }, 1500ms))
        << "the second box closed by itself";
    D().Keys({"Return"});

    ExpectCleanEnd(*program, folder);
    EXPECT_FALSE(fs::exists(folder.Root() / "data"));
}

TEST_F(DesktopScenario, OneStopSignalDuringTheFatalBoxesEndsTheProgram) {
    ProgramFolder folder(List::None);
    auto program = folder.Start(D());
    ASSERT_FALSE(ActiveBox(*program, "^例外 - ヌピカ$").empty()) << "no fatal error box at start";

    // The session's end: the box of the list closes, and no later box waits
    // for the user who has gone.
    ASSERT_EQ(::kill(program->Pid(), SIGTERM), 0);
    const auto status = program->WaitForExit(testing_support::kEndAfterSignalWithin);
    ASSERT_TRUE(status.has_value())
        << "still running " << testing_support::kEndAfterSignalWithin.count()
        << " ms after SIGTERM";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
    EXPECT_FALSE(fs::exists(folder.Root() / "data"));
}

// How the desktop's opener fares with a link: it opens it, it fails, or
// there is none.
struct OpenerCase {
    const char* name;
    const char* link;  // UTF-8; the file holds it in code page 932
    const char* body;  // the stand-in's last line; null: no opener at all
    bool failureReport;
};

void PrintTo(const OpenerCase& c, std::ostream* out) {
    *out << c.name;
}

class LatestVersionLink : public DesktopScenario,
                          public ::testing::WithParamInterface<OpenerCase> {};

TEST_P(LatestVersionLink, TheOpenersOutcomeDecidesTheReport) {
    const OpenerCase& c = GetParam();
    ProgramFolder folder(List::Sample);
    const std::string link = c.link;
    folder.WriteLinkFile(FiveLines() + A(link) + "\n</body>\n</html>\n");
    if (c.body != nullptr) {
        folder.StandInOpener(c.body);
    }
    auto [program, window] = Open(folder, {}, c.body == nullptr);
    ASSERT_FALSE(window.empty());

    D().Keys({"alt+h", "d"});
    if (c.failureReport) {
        EXPECT_FALSE(ActiveBox(*program, "^エラー$").empty()) << "no failure report";
        D().Keys({"Return"});
    }
    // Once the command is done, the About box answers Ctrl+A; no report is
    // left open.
    D().Keys({"ctrl+a"});
    EXPECT_FALSE(ActiveBox(*program, "^本アプリケーションについて$").empty());
    EXPECT_TRUE(D().Windows(program->Pid(), "^エラー$").empty());
    D().Keys({"Return"});

    if (c.body != nullptr) {
        EXPECT_EQ(testing_support::ReadFile(folder.OpenerLog()), "1\n[" + link + "]\n");
    }
    EXPECT_FALSE(fs::exists(folder.Root() / "made"));
    D().Keys({"ctrl+e"});
    ExpectCleanEnd(*program, folder);
}

INSTANTIATE_TEST_SUITE_P(
    Desktop, LatestVersionLink,
    // Blanks and shell characters stay as they are, and are no command.
    ::testing::Values(OpenerCase{"Opened",
                                 "  https://example.jp/ヌピカ?a=1&b=$(touch "
                                 "made);c ",
                                 "exit 0", false},
                      OpenerCase{"OpenerFails", "https://example.jp/", "exit 3", true},
                      OpenerCase{"NoOpener", "https://example.jp/", nullptr, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopScenario, AnOpenerStillRunningCountsAsOpenedAndIsReapedWhenItEnds) {
    ProgramFolder folder(List::Sample);
    folder.WriteLinkFile(FiveLines() + "https://example.jp/\n");
    const fs::path go = folder.Root() / "go";
    folder.StandInOpener("while [ ! -e '" + go.string() + "' ]; do sleep 0.05; done\nexit 3");
    auto [program, window] = Open(folder);
    ASSERT_FALSE(window.empty());

    D().Keys({"alt+h", "d", "ctrl+a"});
    EXPECT_FALSE(ActiveBox(*program, "^本アプリケーションについて$").empty());
    EXPECT_TRUE(D().Windows(program->Pid(), "^エラー$").empty());
    D().Keys({"Return"});

    ASSERT_TRUE(fs::exists(folder.OpenerPid()));
    std::string pid = testing_support::ReadFile(folder.OpenerPid());
    pid.erase(pid.find_last_not_of('\n') + 1);
    const fs::path opener = "/proc/" + pid;
    EXPECT_TRUE(fs::exists(opener)) << "the opener was stopped";
    // Its later failure is nobody's concern; ended, it is reaped, not left
    // as a zombie of the running program.
    testing_support::WriteFile(go, "");
    EXPECT_TRUE(WaitUntil([&] { return !fs::exists(opener); }));

    D().Keys({"ctrl+e"});
    ExpectCleanEnd(*program, folder);
}

TEST_F(DesktopScenario, TheCommandLineCompanionRunsBesideTheWindow) {
    ProgramFolder folder(List::Sample);
    auto [program, window] = Open(folder);
    ASSERT_FALSE(window.empty());

    const desktop::Output looked = desktop::RunCommand(
        {(folder.Root() / "nupika-lookup").string(), "452-9901", "0609901"}, D().Env());
    EXPECT_EQ(looked.status, 0);
    EXPECT_EQ(looked.text,
              "4529901\t愛知県清須市見本東\n4529901\t愛知県清須市見本西\n"
              "4529901\t愛知県清須市見本南\n0609901\t北海道札幌市中央区見本町\n");
    // It ended first: the window's cache is still there for its searches.
    ASSERT_TRUE(fs::is_directory(folder.Cache()));
    ASSERT_TRUE(D().Activate(window));
    ClickCodeMode(window);
    D().Type("0409901");
    D().Keys({"Tab", "space"});
    EXPECT_EQ(CopyResult(*program, window), "北海道函館市港見本");
    D().Keys({"ctrl+e"});
    ExpectCleanEnd(*program, folder);
    EXPECT_FALSE(fs::exists(folder.Cache()));
}

TEST_F(DesktopScenario, CodeSearchShowsTheOfficesWithTheCode) {
    ProgramFolder folder(List::Sample);
    auto [program, window] = Open(folder);
    ASSERT_FALSE(window.empty());

    ClickCodeMode(window);
    D().Type("1008799");
    D().Keys({"Tab", "space"});
    EXPECT_EQ(CopyResult(*program, window),
              "東京都千代田区見本通１丁目２番３号　架空大学\r\n"
              "東京都千代田区見本通４丁目５番６号　架空大学　見本キャンパス");
    D().Keys({"ctrl+e"});
    ExpectCleanEnd(*program, folder);
    EXPECT_FALSE(fs::exists(folder.Cache()));
}

// The display the program shows on goes away (the session's server ends or
// crashes): Qt ends the process through exit(), and the cache goes with it.
TEST(DisplayGone, TheCacheGoesWithTheProgram) {
    testing_support::TempFolder logs("nupika-xlogs");
    logs.Keep();  // for a failure's reader; removed below when all went well
    ProgramFolder folder(List::Sample);
    {
        Desktop own(logs.Path());
        auto program = folder.Start(own);
        ASSERT_FALSE(own.WaitForWindow(program->Pid(), "^ヌピカ$").empty());
        ASSERT_TRUE(fs::is_directory(folder.Cache()));
        own.KillServer();
        ASSERT_TRUE(program->WaitForExit(30s).has_value()) << "the program outlived its display";
    }
    const std::string log = testing_support::ReadFile(folder.Log());
    EXPECT_NE(log.find("X11 connection broke"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR: AddressSanitizer"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(folder.Cache()));
    std::error_code ignored;
    fs::remove_all(logs.Path(), ignored);
}

class RealListScenario : public DesktopScenario {
  protected:
    void SetUp() override {
        if (testing_support::RealListPath().empty()) {
            GTEST_SKIP() << "ken_all.zip is absent from ../shared/data: real-list scenario skipped";
        }
        DesktopScenario::SetUp();
    }
};

TEST_F(RealListScenario, AddressSearchGivesTheCode) {
    ProgramFolder folder(List::Real);
    auto [program, window] = Open(folder);
    ASSERT_FALSE(window.empty());

    // 北海道, 札幌市中央区, 旭ケ丘, each by the arrow keys, then the search.
    D().Keys({"Tab", "Down", "Tab", "Down", "Tab", "Down", "Down", "Tab", "space"});
    EXPECT_EQ(CopyResult(*program, window), "0640941");

    D().Keys({"ctrl+e"});
    ExpectCleanEnd(*program, folder);
    EXPECT_FALSE(fs::exists(folder.Cache()));
}

// The middle half of a window's right edge as drawn, as raw pixels: where
// a scroll bar's handle shows, and neither the arrows that some popups show
// at their top and bottom edges instead nor the chosen item at either end.
std::string RightEdge(const Desktop& desktop, const std::string& window) {
    const auto [width, height] = desktop.Size(window);
    const std::string crop = "16x" + std::to_string(height / 2) + "+" + std::to_string(width - 16) +
                             "+" + std::to_string(height / 4);
    return desktop::RunCommand({"import", "-window", window, "-crop", crop, "rgb:-"}, desktop.Env())
        .text;
}

TEST_F(RealListScenario, TheDroppedDownPrefectureListShowsItsScrollBar) {
    ProgramFolder folder(List::Real);
    auto [program, window] = Open(folder);
    ASSERT_FALSE(window.empty());

    D().Keys({"Tab", "alt+Down"});
    std::string popup;
    ASSERT_TRUE(WaitUntil([&] {
        for (const std::string& shown : D().Windows(program->Pid(), "")) {
            if (shown != window) {
                popup = shown;
            }
        }
        return !popup.empty();
    })) << "the list did not drop down";
    // 20 items of the 48 show; going to the last one scrolls the list, and
    // its scroll bar's handle with it.
    ASSERT_TRUE(WaitUntil([&] { return !RightEdge(D(), popup).empty(); }));
    const std::string atFirst = RightEdge(D(), popup);
    D().Keys({"End"});
    EXPECT_TRUE(WaitUntil([&] { return RightEdge(D(), popup) != atFirst; }, 5s))
        << "the popup's right edge did not change: no scroll bar";
    D().Keys({"Escape"});

    D().Keys({"ctrl+e"});
    ExpectCleanEnd(*program, folder);
}

TEST_F(RealListScenario, CodeSearchGivesEveryAddressOnePerLine) {
    ProgramFolder folder(List::Real);
    auto [program, window] = Open(folder);
    ASSERT_FALSE(window.empty());

    D().Keys({"Down"});
    D().Type("4520961");
    D().Keys({"Tab", "space"});
    // The result box has the focus: everything selected and copied by keys
    // gives what the copy button gives.
    D().Keys({"ctrl+shift+End", "ctrl+c"});
    ASSERT_TRUE(WaitUntil([&] { return !D().Clipboard().empty(); }));
    const std::string byKeys = D().Clipboard();
    const std::string byButton = CopyResult(*program, window);
    EXPECT_EQ(byKeys, byButton);

    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = byButton.find("\r\n", start);
        lines.push_back(byButton.substr(start, end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 2;
    }
    EXPECT_EQ(lines.size(), 66u);
    EXPECT_EQ(lines.front(), "愛知県清須市春日明河原");

    D().Keys({"ctrl+e"});
    ExpectCleanEnd(*program, folder);
}

}  // namespace
