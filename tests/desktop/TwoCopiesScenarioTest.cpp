// Two windows of the program on one folder, on a real desktop: the first owns
// the cache folder, the second works from memory beside it. Neither shows a
// box for the other, each answers from the list it read, and the cache goes
// with its owner.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Desktop.h"
#include "DesktopSuite.h"
#include "support/TestSupport.h"

namespace {

using desktop::Desktop;
using desktop::Process;
using desktop::WaitUntil;
using testing_support::A;
using testing_support::ReadFile;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The program laid out as the run command lays it out, on the sample lists.
class TwoCopiesFolder {
  public:
    TwoCopiesFolder() {
        fs::copy_file(NUPIKA_EXECUTABLE, root_ / "nupika");
        fs::copy_file(NUPIKA_LOOKUP, root_ / "nupika-lookup");
        fs::create_directory(root_ / "data");
        const fs::path sample = NUPIKA_SAMPLE_DATA;
        for (const char* file : {"KEN_ALL.CSV", "JIGYOSYO.CSV", "about.dat"}) {
            fs::copy_file(sample / file, root_ / "data" / file);
        }
    }

    fs::path Root() const { return root_.Path(); }
    fs::path Cache() const { return root_ / "data" / "prefectures"; }
    fs::path Log(int copy) const { return root_ / ("nupika-" + std::to_string(copy) + ".log"); }

    // A newer edition of the list put in place as an update does: written
    // beside it, then renamed over it.
    void ReplaceList(const std::string& from, const std::string& to) const {
        std::string list = ReadFile(root_ / "data" / "KEN_ALL.CSV");
        list.replace(list.find(A(from)), A(from).size(), A(to));
        testing_support::WriteFile(root_ / "data" / "new.csv", list);
        fs::rename(root_ / "data" / "new.csv", root_ / "data" / "KEN_ALL.CSV");
    }

    // Every cache file with its bytes and time, to tell that nobody wrote it.
    std::map<std::string, std::string> CacheFiles() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(Cache())) {
            files[entry.path().filename().string()] =
                std::to_string(entry.last_write_time().time_since_epoch().count()) + ":" +
                ReadFile(entry.path());
        }
        return files;
    }

  private:
    testing_support::TempFolder root_{"nupika-two"};
};

class TwoCopiesScenario : public desktop::DesktopSuite {
  protected:
    // A copy started in the folder, with its main window once it is there
    // (empty when it did not come).
    struct Copy {
        std::unique_ptr<Process> program;
        std::string window;
        fs::path log;
    };
    Copy Start(const TwoCopiesFolder& folder, desktop::Environment env) {
        desktop::SuppressSystemLeaks(env);
        Copy copy;
        copy.log = folder.Log(++started_);
        copy.program =
            std::make_unique<Process>(std::vector<std::string>{(folder.Root() / "nupika").string()},
                                      env, folder.Root(), copy.log);
        copy.window = D().WaitForWindow(copy.program->Pid(), "^ヌピカ$");
        return copy;
    }

    // Clicks a point of the window's layout, placed below the menu bar in
    // the client area of 616 x 466.
    void ClickLayout(const std::string& window, int x, int y) const {
        const int menuBar = D().Size(window).second - 466;
        D().Click(window, x, menuBar + y);
    }

    // The copy's answer to a code: code mode and the code box clicked, the
    // code typed over what it held, then searched and copied with the keys.
    std::string Answer(const Copy& copy, const std::string& code) const {
        EXPECT_TRUE(D().Activate(copy.window));
        ClickLayout(copy.window, 16 + 16 + 6, 32 + 170 + 8);
        ClickLayout(copy.window, 80 + 27, 32 + 190 + 10);
        D().Keys({"End", "shift+Home"});
        D().Type(code);
        D().Keys({"Tab", "Return", "Tab", "KP_Enter"});
        const bool informed = WaitUntil([&] {
            const std::string active = D().ActiveWindow();
            const auto boxes = D().Windows(copy.program->Pid(), "^情報$");
            return std::find(boxes.begin(), boxes.end(), active) != boxes.end();
        });
        EXPECT_TRUE(informed) << "no information box after the copy";
        D().Keys({"Return"});
        return informed ? D().Clipboard() : std::string();
    }

    // Ends the copy with Ctrl+E: status 0, no box of its own on the way, no
    // sanitizer report.
    void End(Copy& copy) const {
        EXPECT_TRUE(D().Windows(copy.program->Pid(), "^例外").empty())
            << "the copy showed a fatal box";
        ASSERT_TRUE(D().Activate(copy.window));
        D().Keys({"ctrl+e"});
        const auto status = copy.program->WaitForExit(60s);
        ASSERT_TRUE(status.has_value()) << "the copy did not end";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
        desktop::ExpectNoSanitizerReport(ReadFile(copy.log));
    }

  private:
    int started_ = 0;
};

// ヌピカ updated while it is open: started again, it answers from the newer
// list, with no box, while the open window keeps its own list; the cache is
// the first window's, untouched by the second and gone with the first.
TEST_F(TwoCopiesScenario, ASecondWindowOnANewerListAnswersFromItBesideTheFirst) {
    TwoCopiesFolder folder;
    Copy first = Start(folder, D().Env());
    ASSERT_FALSE(first.window.empty()) << "the first window did not appear";
    const auto cache = folder.CacheFiles();

    folder.ReplaceList("見本町", "新見本町");
    Copy second = Start(folder, D().Env());
    ASSERT_FALSE(second.window.empty()) << "the second window did not appear";
    EXPECT_EQ(Answer(second, "0609901"), "北海道札幌市中央区新見本町");
    EXPECT_EQ(Answer(first, "0609901"), "北海道札幌市中央区見本町");
    End(second);
    EXPECT_EQ(folder.CacheFiles(), cache);
    EXPECT_EQ(Answer(first, "0409901"), "北海道函館市港見本");
    End(first);
    EXPECT_FALSE(fs::exists(folder.Cache()));
}

// On a file system that keeps no locks, a second window and the companion
// beside the first work from memory: their answers, and the first window's
// cache as it was.
TEST_F(TwoCopiesScenario, CopiesThatCannotLockWorkBesideTheFirstWindow) {
    TwoCopiesFolder folder;
    Copy first = Start(folder, D().Env());
    ASSERT_FALSE(first.window.empty()) << "the first window did not appear";
    const auto cache = folder.CacheFiles();

    desktop::Environment noLocks = D().Env();
    noLocks.Set("LD_PRELOAD", NUPIKA_NO_LOCKS);
    // The stand-in comes before the sanitizers' runtime.
    const std::string options = noLocks.Get("ASAN_OPTIONS");
    noLocks.Set("ASAN_OPTIONS",
                (options.empty() ? "" : options + ":") + "verify_asan_link_order=0");
    const desktop::Output looked =
        desktop::RunCommand({"sh", "-c",
                             "printf '9999998\\n9999999\\n0609901\\n' | '" +
                                 (folder.Root() / "nupika-lookup").string() + "' 2>/dev/null"},
                            noLocks);
    EXPECT_EQ(looked.status, 1);
    EXPECT_EQ(looked.text, "0609901\t北海道札幌市中央区見本町\n");

    Copy second = Start(folder, noLocks);
    ASSERT_FALSE(second.window.empty()) << "the second window did not appear";
    EXPECT_EQ(Answer(second, "0409901"), "北海道函館市港見本");
    End(second);
    EXPECT_EQ(folder.CacheFiles(), cache);
    EXPECT_EQ(Answer(first, "0609901"), "北海道札幌市中央区見本町");
    End(first);
    EXPECT_FALSE(fs::exists(folder.Cache()));
}

}  // namespace
