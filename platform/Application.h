#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "AnsiString.h"

// A native window handle; 0 means no owner window.
using WindowHandle = std::uintptr_t;

enum class MessageKind { Error, Information };

// Where message boxes and beeps go. The GUI installs one that shows Qt message
// boxes; tests install one that records; without one, text goes to standard
// error. Every call is modal: it returns once the user has closed the box.
class MessagePresenter {
  public:
    virtual ~MessagePresenter() = default;
    virtual void ShowMessage(WindowHandle owner, const std::u16string& text,
                             const std::u16string& caption, MessageKind kind) = 0;
    virtual void Beep(unsigned type) = 0;
};

// The application object: title, end request, executable path, message boxes.
// It needs no GUI; the GUI plugs its event loop in through SetQuitHandler.
class TApplication {
  public:
    TApplication();

    std::u16string Title;
    // The application's own window handle (0 when it has none).
    WindowHandle Handle = 0;

    // Asks the event loop to end. Only posts the request: the caller carries on.
    void Terminate();
    bool Terminated() const noexcept { return terminated_; }
    // Forgets an earlier end request (for a new run in the same process).
    void ResetTerminated() noexcept { terminated_ = false; }

    // Remembers the name the program was started with (argv[0]), resolved
    // against the working folder and PATH as they are now, for ExeName to
    // fall back on where /proc is not mounted.
    void Initialize(const char* startedAs);

    // Full path of the running executable, UTF-8: from /proc/self/exe, else
    // from the name it was started with; empty when neither tells.
    std::string ExeName() const;
    // Makes ExeName answer this path instead (tests lay out a folder of their
    // own as if the executable lived there); the empty path undoes it.
    void OverrideExeName(std::string path) { exeNameOverride_ = std::move(path); }

    // The standard exception report: the message with "." added when it is
    // not empty and its last character's code comes after that of "." (so
    // after a letter, a digit, "?" or "。", but not after ".", "!" or ")"),
    // the title as caption, error icon.
    void ShowException(const std::exception& e);

    // Replaces the presenter; returns the previous one. nullptr restores the
    // standard-error fallback.
    std::shared_ptr<MessagePresenter> SetPresenter(std::shared_ptr<MessagePresenter> presenter);
    MessagePresenter& Presenter();

    // Called by Terminate, after the request is recorded. The GUI passes a
    // function that makes its event loop quit.
    void SetQuitHandler(std::function<void()> handler) { quitHandler_ = std::move(handler); }

  private:
    bool terminated_ = false;
    std::string exeNameOverride_;
    std::string startedAs_;
    std::function<void()> quitHandler_;
    std::shared_ptr<MessagePresenter> presenter_;
};

// The one application object of the process.
extern TApplication* const Application;

// MB_ICONERROR: error icon, one OK button.
inline constexpr unsigned MB_ICONERROR = 0x10;

// Shows an ANSI text and caption with the given style; returns when closed.
void MessageBoxA(WindowHandle owner, const AnsiString& text, const AnsiString& caption,
                 unsigned style);
void MessageBeep(unsigned type);

// The fatal error box: the exception's message, then the note that the
// application ends, captioned "例外 - " and the title; then asks the
// application to end. Returns normally: the caller carries on.
void ShowFatalError(const std::exception& e, WindowHandle owner);

// The modal message dialog with one "OK" button, captioned "エラー" or "情報".
void ShowMessageDialog(const std::u16string& text, MessageKind kind);

// Folder part of a path: without a trailing "/", except the root "/".
std::string ExtractFileDir(const std::string& path);

// The program file that a start by this name ran, as the shell found it: a
// name holding "/" is a path from the working folder `cwd`, a bare name was
// looked up in the folders of `searchPath` (PATH). The canonical absolute
// path, or empty when there is no such executable file.
std::string ResolveStartedAs(const std::string& name, const std::string& cwd,
                             const std::string& searchPath);
