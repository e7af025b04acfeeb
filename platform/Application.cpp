/*
 * Holds the process-wide application object and sends every message box and beep through its
 * replaceable presenter. Without a GUI, the default presenter prints boxes as lines on standard
 * error. The free functions MessageBoxA, MessageBeep, ShowFatalError and ShowMessageDialog all
 * reach that presenter through Application. Initialize resolves the name the program was started
 * as against the working folder and the search path. ExeName later uses that result only if it has
 * no override and cannot read /proc/self/exe.
 */
#include "Application.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Exceptions.h"

namespace {

// Without a GUI, boxes become lines on standard error and beeps are silent.
class StandardErrorPresenter : public MessagePresenter {
  public:
    void ShowMessage(WindowHandle, const std::u16string& text, const std::u16string& caption,
                     MessageKind) override {
        std::fprintf(stderr, "[%s] %s\n", WideToUtf8(caption).c_str(), WideToUtf8(text).c_str());
    }
    void Beep(unsigned) override {}
};

TApplication theApplication;

}  // namespace

TApplication* const Application = &theApplication;

TApplication::TApplication() : presenter_(std::make_shared<StandardErrorPresenter>()) {}

void TApplication::Terminate() {
    // The flag is set before the handler runs, so the handler already sees the application as
    // terminated.
    terminated_ = true;
    if (quitHandler_) {
        quitHandler_();
    }
}

void TApplication::Initialize(const char* startedAs) {
    const char* path = std::getenv("PATH");
    // If getcwd fails, the folder is passed as empty, and a relative name then resolves to
    // nothing, because FromFolder returns empty without a base.
    std::vector<char> cwd(PATH_MAX);
    startedAs_ = ResolveStartedAs(startedAs != nullptr ? startedAs : "",
                                  ::getcwd(cwd.data(), cwd.size()) != nullptr ? cwd.data() : "",
                                  path != nullptr ? path : "");
}

std::string TApplication::ExeName() const {
    if (!exeNameOverride_.empty()) {
        return exeNameOverride_;
    }
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t len = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (len < 0) {
            return startedAs_;
        }
        // readlink neither adds a terminator nor reports truncation, so a result that fills the
        // buffer may be cut short; the buffer is doubled and the read tried again.
        if (static_cast<std::size_t>(len) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(len));
        }
        buffer.resize(buffer.size() * 2);
    }
}

void TApplication::ShowException(const std::exception& e) {
    const auto* own = dynamic_cast<const Exception*>(&e);
    std::u16string text = own != nullptr ? own->Message() : Utf8ToWide(e.what());
    // A period is added only when the last unit sorts above '.': "failed" becomes "failed.", while
    // "Done." and "Error!" ('!' is 0x21) stay as they are.
    if (!text.empty() && text.back() > u'.') {
        text += u'.';
    }
    Presenter().ShowMessage(0, text, Title, MessageKind::Error);
}

std::shared_ptr<MessagePresenter> TApplication::SetPresenter(
    std::shared_ptr<MessagePresenter> presenter) {
    auto previous = std::move(presenter_);
    // A null argument restores the standard-error presenter, so presenter_ is never null and
    // Presenter can dereference it.
    presenter_ = presenter ? std::move(presenter) : std::make_shared<StandardErrorPresenter>();
    return previous;
}

MessagePresenter& TApplication::Presenter() {
    return *presenter_;
}

void MessageBoxA(WindowHandle owner, const AnsiString& text, const AnsiString& caption,
                 unsigned style) {
    // Only the MB_ICONERROR bit picks Error; every other style shows as Information.
    const MessageKind kind =
        (style & MB_ICONERROR) != 0 ? MessageKind::Error : MessageKind::Information;
    Application->Presenter().ShowMessage(owner, AnsiToWide(text), AnsiToWide(caption), kind);
}

void MessageBeep(unsigned type) {
    Application->Presenter().Beep(type);
}

void ShowFatalError(const std::exception& e, WindowHandle owner) {
    const auto* own = dynamic_cast<const Exception*>(&e);
    const std::u16string message = own != nullptr ? own->Message() : Utf8ToWide(e.what());
    const std::u16string text = message + u"\n\n例外（" + ExceptionClassName(e) +
                                u"）が発生したため、アプリケーションを終了します！";
    const std::u16string caption = u"例外 - " + Application->Title;
    // The text passes through WideToAnsi and back through AnsiToWide in MessageBoxA, so any
    // character code page 932 cannot hold reaches the presenter as "?".
    MessageBoxA(owner, WideToAnsi(text), WideToAnsi(caption), MB_ICONERROR);
    Application->Terminate();
}

void ShowMessageDialog(const std::u16string& text, MessageKind kind) {
    const std::u16string caption = kind == MessageKind::Error ? u"エラー" : u"情報";
    Application->Presenter().ShowMessage(0, text, caption, kind);
}

std::string ExtractFileDir(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    // The root, or a run of slashes at the start, keeps its slash.
    if (slash == 0 || path[slash - 1] == '/') {
        return path.substr(0, slash + 1);
    }
    return path.substr(0, slash);
}

namespace {

// The canonical path of an executable regular file, or empty.
std::string ExecutableAt(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        ::access(path.c_str(), X_OK) != 0) {
        return {};
    }
    // Once the file is known to be an executable regular file, realpath resolves symlinks and "."
    // or ".." segments into the returned path.
    char* canonical = ::realpath(path.c_str(), nullptr);
    if (canonical == nullptr) {
        return {};
    }
    std::string result(canonical);
    std::free(canonical);
    return result;
}

// A relative path from the folder `base`, which may be unknown (empty).
std::string FromFolder(const std::string& base, const std::string& path) {
    if (!path.empty() && path.front() == '/') {
        return path;
    }
    if (base.empty()) {
        return {};
    }
    return base + "/" + path;
}

}  // namespace

std::string ResolveStartedAs(const std::string& name, const std::string& cwd,
                             const std::string& searchPath) {
    if (name.empty()) {
        return {};
    }
    // A name containing a slash is never searched for on the path; it is taken relative to the
    // working folder.
    if (name.find('/') != std::string::npos) {
        return ExecutableAt(FromFolder(cwd, name));
    }
    // As the shell searches: folder by folder, an empty entry being the
    // working folder.
    for (std::size_t start = 0;;) {
        const std::size_t colon = searchPath.find(':', start);
        // When no colon is left, colon - start is huge and substr clamps it, so the last entry
        // takes the rest of the string. "/bin::/usr/bin" tries "/bin", then "." and then
        // "/usr/bin".
        const std::string folder = searchPath.substr(start, colon - start);
        if (std::string found =
                ExecutableAt(FromFolder(cwd, (folder.empty() ? "." : folder) + "/" + name));
            !found.empty()) {
            return found;
        }
        if (colon == std::string::npos) {
            return {};
        }
        start = colon + 1;
    }
}
