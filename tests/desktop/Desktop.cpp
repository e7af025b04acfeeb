/*
 * Runs the helper programs of desktop tests as child processes and builds a private X desktop from
 * them. Environment copies this process's variables so that a child can be given changed ones.
 * Process forks a child into its own process group, sends its output to a log, and reaps it.
 * RunCommand runs a short command and captures its standard output within a deadline. Desktop
 * starts Xvfb, openbox, a session bus and the accessibility bus in that order, then drives windows
 * through xdotool, xprop and xclip, each started with Env().
 */
#include "Desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// The process's own environment, read once by each Environment constructor.
extern char** environ;

namespace desktop {

namespace {

// Pointers into `strings` for execvpe; the strings must outlive them.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    // exec requires the argument and environment arrays to end with a null pointer.
    pointers.push_back(nullptr);
    return pointers;
}

// Everything a child needs, prepared before fork: after it only system calls run.
struct Launch {
    std::vector<std::string> argv;
    std::vector<std::string> env;
    std::vector<char*> argvPointers;
    std::vector<char*> envPointers;

    // The member strings are set before the body runs, so the pointers refer to this object's
    // copies and not to the caller's vectors.
    Launch(const std::vector<std::string>& args, const Environment& environment)
        : argv(args), env(environment.Entries()) {
        argvPointers = CStrings(argv);
        envPointers = CStrings(env);
    }
};

// In the child: dies with the test program, and runs in a process group of
// its own, so that stopping it also stops whatever it started.
void BecomeChild(pid_t parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died between fork and prctl, the death signal will never come, so the child
    // ends at once with 127.
    if (::getppid() != parent) {
        ::_exit(127);
    }
    ::setpgid(0, 0);
    // Standard input comes from /dev/null, so the child never reads the test program's input.
    const int nothing = ::open("/dev/null", O_RDONLY);
    ::dup2(nothing, STDIN_FILENO);
}

// Strips only trailing newlines and carriage returns: "12\r\n" becomes "12", and inner or leading
// blanks stay.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

}  // namespace

// Entries without '=' are skipped, and a name that appears twice keeps its last value, because the
// map is assigned to.
Environment::Environment() {
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos) {
            vars_[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
}

// An unset variable and an empty one both give an empty string.
std::string Environment::Get(const std::string& name) const {
    const auto found = vars_.find(name);
    return found != vars_.end() ? found->second : std::string();
}

// Entries come out as "NAME=value" in name order, because vars_ is a std::map.
std::vector<std::string> Environment::Entries() const {
    std::vector<std::string> entries;
    for (const auto& [name, value] : vars_) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

Process::Process(const std::vector<std::string>& argv, const Environment& env,
                 const fs::path& workingFolder, const fs::path& output, int descriptor3) {
    // The strings and pointers are built before fork, so the child only makes system calls.
    Launch launch(argv, env);
    const std::string folder = workingFolder.string();
    const std::string log = output.string();
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error("cannot start " + argv.front());
    }
    if (pid_ == 0) {
        BecomeChild(parent);
        // Opened for appending, so a log that already holds text keeps it.
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        // The pipe ends are made with O_CLOEXEC, and dup2 of a descriptor onto itself leaves that
        // flag set, so a descriptor that already is 3 has the flag cleared directly instead.
        if (descriptor3 == 3) {
            ::fcntl(3, F_SETFD, 0);  // kept across exec
        } else if (descriptor3 >= 0) {
            ::dup2(descriptor3, 3);  // the copy is kept across exec
        }
        // The program runs only if the working folder could be entered; any failure ends the child
        // with status 127.
        if (::chdir(folder.c_str()) == 0) {
            ::execvpe(launch.argvPointers[0], launch.argvPointers.data(),
                      launch.envPointers.data());
        }
        ::_exit(127);
    }
    // Also in the parent, so that a group signal right away cannot miss it.
    ::setpgid(pid_, pid_);
}

Process::~Process() {
    Stop();
}

// Polls Running every 20 ms; status_ is set only once the child has been reaped, so an empty
// result means it was still running.
std::optional<int> Process::WaitForExit(std::chrono::milliseconds limit) {
    WaitUntil([this] { return !Running(); }, limit);
    return status_;
}

// A pid can be reaped only once, so the first status found is cached and later calls answer from
// it.
bool Process::Running() {
    if (status_) {
        return false;
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
        return false;
    }
    return true;
}

// The negative pid signals the whole process group. If SIGTERM does not end the child within 5 s,
// SIGKILL follows with a blocking reap. The last SIGKILL reaches any group members that are still
// alive, even when the child itself had already ended.
void Process::Stop() {
    if (Running()) {
        ::kill(-pid_, SIGTERM);
        if (!WaitForExit(5s)) {
            ::kill(-pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            status_ = status;
        }
    }
    // Whatever it started and left running goes too.
    ::kill(-pid_, SIGKILL);
}

Output RunCommand(const std::vector<std::string>& argv, const Environment& env,
                  std::chrono::milliseconds limit) {
    Launch launch(argv, env);
    int pipeFds[2];
    // O_CLOEXEC keeps both pipe ends out of the command; only the dup2 copy on standard output
    // survives exec.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        BecomeChild(parent);
        ::dup2(pipeFds[1], STDOUT_FILENO);
        // The tools' complaints (a window manager without desktops while it
        // starts) are answers to polls, not news.
        ::dup2(::open("/dev/null", O_WRONLY), STDERR_FILENO);
        ::execvpe(launch.argvPointers[0], launch.argvPointers.data(), launch.envPointers.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The parent has closed its write end, so a read returns 0 once every copy held by the command
    // and anything it started is closed.
    Output output;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd ready{pipeFds[0], POLLIN, 0};
        // A timeout or an interrupted poll loops back, which recomputes the time left and ends the
        // loop once the deadline has passed.
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        output.text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeFds[0]);
    // Only a command that timed out is killed, together with its whole group, before the blocking
    // reap.
    if (timedOut) {
        ::kill(-pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // An exit with code 3 gives 3; a timeout or a death by signal gives -1.
    output.status = !timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

// The condition is checked before the deadline, so a condition that already holds returns true
// even with a zero limit.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Starts a program that tells on its descriptor 3 something that it is ready
// with (a display number, a bus address): that line, or empty when none came.
std::string StartAndReadLine(std::unique_ptr<Process>& process,
                             const std::vector<std::string>& argv, const Environment& env,
                             const fs::path& folder, const fs::path& log) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }
    // The caller owns the process even when no line comes. The parent closes its write end right
    // after, so end of file arrives when the child closes its descriptor 3 or exits.
    process = std::make_unique<Process>(argv, env, folder, log, fds[1]);
    ::close(fds[1]);
    std::string line;
    pollfd ready{fds[0], POLLIN, 0};
    // Reads until a newline has arrived, until end of file, or until 30 s pass with nothing to
    // read; for example "1\n" gives "1".
    while (line.find('\n') == std::string::npos && ::poll(&ready, 1, 30000) > 0) {
        char buffer[256];
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        line.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fds[0]);
    return Trimmed(line);
}

Desktop::Desktop(const fs::path& logs) : logs_(logs) {
    // The server tells which display it took, once it takes connections.
    const std::string number = StartAndReadLine(
        server_, {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
        Environment(), logs_, logs_ / "xvfb.log");
    // An empty line means Xvfb never reported a display number.
    if (number.empty()) {
        throw std::runtime_error("Xvfb did not start (is it installed? see " +
                                 (logs_ / "xvfb.log").string() + ")");
    }
    // A reported "1" becomes the display ":1".
    display_ = ":" + number;

    // The server's socket may not take requests yet; xdotool is retried until it reads the
    // geometry, for up to 30 s.
    if (!WaitUntil([this] { return Xdotool({"getdisplaygeometry"}).status == 0; })) {
        throw std::runtime_error("Xvfb on display " + display_ + " does not answer");
    }
    // A window manager that runs has announced its desktops. On a busy
    // machine openbox now and then finds no display although the server has
    // answered already; it is started again when it gave up.
    const bool managed = WaitUntil([this] {
        // On each poll, a window manager that is missing or has ended is started again.
        if (windowManager_ == nullptr || !windowManager_->Running()) {
            windowManager_ =
                std::make_unique<Process>(std::vector<std::string>{"openbox", "--sm-disable"},
                                          Env(), logs_, logs_ / "openbox.log");
        }
        return Xdotool({"get_num_desktops"}).status == 0;
    });
    if (!managed) {
        throw std::runtime_error("openbox did not take over display " + display_ +
                                 " (is it installed? see " + (logs_ / "openbox.log").string() +
                                 ")");
    }
    // Started after the display is known, because Env() puts DISPLAY into the bus programs'
    // environment.
    StartSessionBus();
}

// The session bus, and on it the accessibility bus that programs ask it for
// and screen readers talk to them on.
void Desktop::StartSessionBus() {
    // sessionBus_ is still empty here, so Env() removes any inherited bus address. The daemon
    // writes its own address on descriptor 3.
    sessionBus_ = StartAndReadLine(sessionBusDaemon_,
                                   {"dbus-daemon", "--session", "--nofork", "--print-address=3"},
                                   Env(), logs_, logs_ / "dbus.log");
    if (sessionBus_.empty()) {
        throw std::runtime_error("the session bus did not start (is dbus installed? see " +
                                 (logs_ / "dbus.log").string() + ")");
    }
    // Env() now carries the new bus address, so the launcher registers on this session's bus.
    accessibilityBus_ = std::make_unique<Process>(
        std::vector<std::string>{"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, Env(),
        logs_, logs_ / "at-spi.log");
    // Each attempt may take up to 5 s; retries continue until org.a11y.Bus answers GetAddress.
    const bool ready = WaitUntil([this] {
        return RunCommand({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                           "/org/a11y/bus", "org.a11y.Bus.GetAddress"},
                          Env(), 5s)
                   .status == 0;
    });
    if (!ready) {
        throw std::runtime_error(
            "the accessibility bus did not start (is at-spi2-core installed? "
            "see " +
            (logs_ / "at-spi.log").string() + ")");
    }
}

// The programs are stopped in the reverse of their start order, with the X server last.
Desktop::~Desktop() {
    accessibilityBus_.reset();
    sessionBusDaemon_.reset();
    windowManager_.reset();
    server_.reset();
}

// Only the server's own pid is killed, as a crash would end it; the destructor's Stop later finds
// it already reaped and kills the rest of its group.
void Desktop::KillServer() {
    ::kill(server_->Pid(), SIGKILL);
    server_->WaitForExit(10s);
}

// Built from this process's current environment on every call.
Environment Desktop::Env() const {
    Environment env;
    env.Set("DISPLAY", display_);
    // Never the bus of the session the tests run in.
    if (sessionBus_.empty()) {
        env.Unset("DBUS_SESSION_BUS_ADDRESS");
    } else {
        env.Set("DBUS_SESSION_BUS_ADDRESS", sessionBus_);
    }
    env.Unset("QT_QPA_PLATFORM");
    env.Unset("WAYLAND_DISPLAY");
    return env;
}

// Runs under RunCommand's default 20 s limit.
Output Desktop::Xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, Env());
}

// xdotool prints one window id per line; a search that matches nothing prints no lines and gives
// an empty vector.
std::vector<std::string> Desktop::Windows(pid_t pid, const std::string& title) const {
    const Output found = Xdotool(
        {"search", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--name", title});
    std::vector<std::string> windows;
    std::istringstream lines(found.text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            windows.push_back(line);
        }
    }
    return windows;
}

// Searches again on every poll and returns the first id of the first search that matches anything.
std::string Desktop::WaitForWindow(pid_t pid, const std::string& title,
                                   std::chrono::milliseconds limit) const {
    std::vector<std::string> found;
    WaitUntil(
        [&] {
            found = Windows(pid, title);
            return !found.empty();
        },
        limit);
    return found.empty() ? std::string() : found.front();
}

std::string Desktop::ActiveWindow() const {
    const Output active = Xdotool({"getactivewindow"});
    return active.status == 0 ? Trimmed(active.text) : std::string();
}

std::string Desktop::Title(const std::string& window) const {
    return Trimmed(Xdotool({"getwindowname", window}).text);
}

// The status of windowactivate is ignored; success means the window becomes the active one within
// 10 s.
bool Desktop::Activate(const std::string& window) const {
    Xdotool({"windowactivate", window});
    return WaitUntil([&] { return ActiveWindow() == window; }, 10s);
}

// Key presses are sent 40 ms apart.
void Desktop::Keys(const std::vector<std::string>& keys) const {
    std::vector<std::string> args = {"key", "--delay", "40"};
    args.insert(args.end(), keys.begin(), keys.end());
    Xdotool(args);
}

void Desktop::Type(const std::string& text) const {
    Xdotool({"type", "--delay", "40", text});
}

void Desktop::Click(const std::string& window, int x, int y) const {
    Xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
}

// Reads the WIDTH= and HEIGHT= lines of the --shell output; a missing line leaves that size at 0.
std::pair<int, int> Desktop::Size(const std::string& window) const {
    const Output shell = Xdotool({"getwindowgeometry", "--shell", window});
    int width = 0;
    int height = 0;
    std::istringstream lines(shell.text);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("WIDTH=")) {
            // substr(6) skips "WIDTH=", and substr(7) below skips "HEIGHT=".
            width = std::stoi(line.substr(6));
        } else if (line.starts_with("HEIGHT=")) {
            height = std::stoi(line.substr(7));
        }
    }
    return {width, height};
}

std::vector<std::string> Desktop::IconSizes(const std::string& window) const {
    // "_NET_WM_ICON = 16, 16, pixels..., 24, 24, pixels...": each image is its
    // width and height, then as many pixels.
    const Output icon =
        RunCommand({"xprop", "-id", window, "-notype", "32c", "_NET_WM_ICON"}, Env());
    std::vector<long> values;
    const std::size_t equals = icon.text.find('=');
    if (equals != std::string::npos) {
        std::istringstream numbers(icon.text.substr(equals + 1));
        for (std::string number; std::getline(numbers, number, ',');) {
            values.push_back(std::stol(number));
        }
    }
    std::vector<std::string> sizes;
    // Each image is skipped as its two size values plus width times height pixels: with values 16,
    // 16 and then 256 pixels, the next image starts at index 258. The loop stops when fewer than
    // two values are left.
    for (std::size_t i = 0; i + 1 < values.size(); i += 2 + values[i] * values[i + 1]) {
        sizes.push_back(std::to_string(values[i]) + "x" + std::to_string(values[i + 1]));
    }
    return sizes;
}

// A failure or a timeout after 10 s gives an empty string.
std::string Desktop::Clipboard() const {
    const Output text =
        RunCommand({"xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"}, Env(), 10s);
    return text.status == 0 ? text.text : std::string();
}

std::unique_ptr<Process> Desktop::OfferClipboard(const std::string& text) const {
    const fs::path file = logs_ / "clipboard.txt";
    {
        // The text goes through a file, so xclip reads it byte for byte, without a terminal or a
        // pipe in between.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }
    // -quiet keeps xclip in the foreground, as our process, until stopped.
    auto holder = std::make_unique<Process>(
        std::vector<std::string>{"xclip", "-quiet", "-selection", "clipboard", "-i", file.string()},
        Env(), logs_, logs_ / "xclip.log");
    // If the clipboard never reads back as the text, the holder is destroyed as the exception
    // leaves, which stops xclip.
    if (!WaitUntil([&] { return Clipboard() == text; }, 10s)) {
        throw std::runtime_error("xclip did not take the clipboard");
    }
    return holder;
}

}  // namespace desktop
