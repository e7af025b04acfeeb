#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Real-desktop scenarios: an X server of our own (Xvfb) with a real window
// manager (openbox), programs started and stopped by process id, real input
// through xdotool and the clipboard read through xclip.
namespace desktop {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The environment of a program we start: ours, with changes.
class Environment {
  public:
    Environment();
    void Set(const std::string& name, const std::string& value) { vars_[name] = value; }
    void Unset(const std::string& name) { vars_.erase(name); }
    std::string Get(const std::string& name) const;
    std::vector<std::string> Entries() const;

  private:
    std::map<std::string, std::string> vars_;
};

// A program we started. Whatever happens, it is stopped and reaped when this
// object goes, and it is killed if the test program itself dies.
class Process {
  public:
    // `output` receives its standard output and error (appended); a
    // `descriptor3` of ours becomes its descriptor 3.
    Process(const std::vector<std::string>& argv, const Environment& env,
            const fs::path& workingFolder, const fs::path& output, int descriptor3 = -1);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t Pid() const { return pid_; }
    // Waits for it to end by itself: its wait status, or nothing when it is
    // still running at the limit.
    std::optional<int> WaitForExit(std::chrono::milliseconds limit);
    bool Running();
    // SIGTERM, a short grace, then SIGKILL; reaped either way.
    void Stop();

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// What a short command printed on its standard output, and how it ended.
struct Output {
    int status = -1;  // the exit code; -1 when it did not end normally in time
    std::string text;
};

// Runs a short command to its end, killing it after `limit`.
Output RunCommand(const std::vector<std::string>& argv, const Environment& env,
                  std::chrono::milliseconds limit = 20s);

// Polls `condition` until it holds or `limit` has passed.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 30s);

// Xvfb on a display it picks itself, with openbox managing its windows and a
// session bus with the accessibility bus, as a desktop session has them; all
// are ready when construction returns, and stopped by the destructor.
class Desktop {
  public:
    // Logs of the server and the window manager go into `logs`.
    explicit Desktop(const fs::path& logs);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // The environment for programs on this desktop: DISPLAY and the session
    // bus set, and none of Qt's headless settings that the test environment
    // may carry.
    Environment Env() const;

    // xdotool with these arguments; its output, or a failed status.
    Output Xdotool(const std::vector<std::string>& args) const;
    // The visible windows of a process whose title matches `title` (a regular
    // expression), as xdotool ids.
    std::vector<std::string> Windows(pid_t pid, const std::string& title) const;
    // The one such window, waited for; empty when none came in time.
    std::string WaitForWindow(pid_t pid, const std::string& title,
                              std::chrono::milliseconds limit = 60s) const;
    std::string ActiveWindow() const;
    std::string Title(const std::string& window) const;
    // Makes a window the active one and waits until it is.
    bool Activate(const std::string& window) const;
    // Key presses (xdotool key names: "Down", "ctrl+e", "Return") and typed
    // text, sent to whichever window has the keyboard.
    void Keys(const std::vector<std::string>& keys) const;
    void Type(const std::string& text) const;
    // A left click at a point of a window's client area.
    void Click(const std::string& window, int x, int y) const;
    // Client-area size of a window.
    std::pair<int, int> Size(const std::string& window) const;
    // The sizes of the images of a window's icon (_NET_WM_ICON), as "16x16".
    std::vector<std::string> IconSizes(const std::string& window) const;
    // The clipboard's text, as UTF-8; empty when nobody holds it.
    std::string Clipboard() const;
    // Kills the X server, as a crash would end it, and waits until it is gone.
    void KillServer();

    // Puts a text on the clipboard, as another program copying it does: the
    // program that holds it, stopped by the caller when done.
    std::unique_ptr<Process> OfferClipboard(const std::string& text) const;

  private:
    void StartSessionBus();

    fs::path logs_;
    std::string display_;
    std::string sessionBus_;
    std::unique_ptr<Process> server_;
    std::unique_ptr<Process> windowManager_;
    std::unique_ptr<Process> sessionBusDaemon_;
    std::unique_ptr<Process> accessibilityBus_;
};

}  // namespace desktop
