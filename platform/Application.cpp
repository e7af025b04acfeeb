#include "Application.h"

#include <unistd.h>

#include <cstdio>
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
    terminated_ = true;
    if (quitHandler_) {
        quitHandler_();
    }
}

std::string TApplication::ExeName() const {
    if (!exeNameOverride_.empty()) {
        return exeNameOverride_;
    }
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t len = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (len < 0) {
            return {};
        }
        if (static_cast<std::size_t>(len) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(len));
        }
        buffer.resize(buffer.size() * 2);
    }
}

void TApplication::ShowException(const std::exception& e) {
    const auto* own = dynamic_cast<const Exception*>(&e);
    std::u16string text = own != nullptr ? own->Message() : Utf8ToWide(e.what());
    if (!text.empty() && text.back() > u'.') {
        text += u'.';
    }
    Presenter().ShowMessage(0, text, Title, MessageKind::Error);
}

std::shared_ptr<MessagePresenter> TApplication::SetPresenter(
    std::shared_ptr<MessagePresenter> presenter) {
    auto previous = std::move(presenter_);
    presenter_ = presenter ? std::move(presenter) : std::make_shared<StandardErrorPresenter>();
    return previous;
}

MessagePresenter& TApplication::Presenter() {
    return *presenter_;
}

void MessageBoxA(WindowHandle owner, const AnsiString& text, const AnsiString& caption,
                 unsigned style) {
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
