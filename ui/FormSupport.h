#pragma once

#include <QFont>
#include <QIcon>
#include <QRect>
#include <QSize>
#include <QString>

#include "platform/AnsiString.h"

class QComboBox;
class QKeyEvent;
class QWidget;

// Crossings between the store's code page 932 text and the controls' UTF-16.
QString ToQString(const AnsiString& ansi);
AnsiString ToAnsi(const QString& text);

// The font of both windows: "ＭＳ Ｐゴシック" where it exists, else IPA's font
// drawn to the same metrics, else whatever Japanese sans the system offers.
QFont FormFont();
// The same for the code box, whose 54 px must show seven digits: IPA's
// proportional font draws digits wider than the first font does, its fixed
// one draws them at the same 6 px.
QFont CodeBoxFont();

// Replaces a list's items by the lines of an ANSI text, split as a string
// list splits its text. QComboBox::activated is not raised, so the list's
// change handler does not run.
void SetListText(QComboBox* list, const AnsiString& text);

// The standard exception report for the exception being handled: one of the
// program's own as it stands, any other as one of ours with no text. Call it
// from a catch block only.
void ReportCurrentException();

// A handler wrapped for connecting: an exception that leaves it is reported
// there and then, as the event loop would report it, so it never unwinds
// through Qt's own code (which neither expects nor survives that).
template <typename Window, typename... Args>
auto Guarded(Window* window, void (Window::*handler)(Args...)) {
    return [window, handler](Args... args) {
        try {
            (window->*handler)(args...);
        } catch (...) {
            ReportCurrentException();
        }
    };
}

// A wait cursor over the program's windows for as long as it lives, for
// work that holds the program up for a moment. It shows before the work
// starts, not once it is done.
class WaitCursor {
  public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Return, or the keypad's Enter.
bool IsEnterKey(const QKeyEvent& key);

// Makes the icons compiled into this library available (idempotent).
void UseFormResources();

// Moves a top-level window so that it sits in the middle of its screen's
// available area.
void CentreOnDesktop(QWidget* window);

// Where a window of `size` goes beside the window whose frame is `main`,
// within `area`: right of it, else left of it, with a small gap, narrowed
// down to `minimumWidth` to fit; only where neither side has room does it
// lie over the main window, as far right as the area lets it. Top to bottom
// it starts level with the main window, and keeps inside the area.
QRect BesideWindow(const QRect& main, const QSize& size, int minimumWidth, const QRect& area);

// Gives a modal box a title bar with its close box alone, and keeps it from
// being minimised where the window manager offers that anyway: minimised, it
// would leave the window below it deaf to the user with nothing on screen to
// bring it back, and it has nothing to maximise. Call it before the box is
// shown.
void GiveCloseBoxOnly(QWidget* box);

// The application icon, drawn from its SVG at each size a desktop asks for:
// 16, 24, 32, 48 and 256 px.
QIcon ApplicationIcon();
