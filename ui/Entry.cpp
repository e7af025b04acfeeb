#include "Entry.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <memory>

#include "FormSupport.h"
#include "Unit1.h"
#include "Unit2.h"
#include "platform/StopSignals.h"

namespace {

// Whoever sends a stop signal wants the program gone now, and a session that
// ends does not wait: a box left open would hold the end back until somebody
// closed it. Every open box (the About box, a message box) is closed as its
// user would close it, and the end goes ahead.
void CloseOpenBoxes() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->isModal()) {
            window->close();
        }
    }
}

// Ctrl+C in the terminal that started the program, the session's SIGTERM and a
// closed terminal end the program the way the Exit command does, so that the
// normal teardown removes the cache. The signal handler only writes a byte;
// the event loop reads it and asks for the end.
class EndOnSignals {
  public:
    EndOnSignals() {
        if (signals_.ReadEnd() < 0) {
            return;  // the program still runs; a signal then just ends it
        }
        notifier_ = std::make_unique<QSocketNotifier>(signals_.ReadEnd(), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
            if (signals_.TakeNotice()) {
                Application->Terminate();
                CloseOpenBoxes();
            }
        });
    }

  private:
    StopSignals signals_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// Closing the main window ends the program, as the Exit command does.
class EndOnClose : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            Application->Terminate();
        }
        return QObject::eventFilter(watched, event);
    }
};

// QApplication keeps the count and the vector it is given for its whole life.
int qtArgumentCount = 1;
char* qtArguments[] = {nullptr, nullptr};
char fallbackName[] = "nupika";

char** ProgramNameOnly(char* programName) {
    qtArguments[0] = programName != nullptr ? programName : fallbackName;
    return qtArguments;
}

}  // namespace

TNupikaApplication::TNupikaApplication(char* programName)
    : QApplication(qtArgumentCount, ProgramNameOnly(programName)) {
    setApplicationVersion(QStringLiteral(NUPIKA_VERSION));
}

// The handlers of the windows report their own exceptions (Guarded); this
// catches whatever else leaves an event handler.
bool TNupikaApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportCurrentException();
        return false;
    }
}

int RunProgram() {
    EndOnSignals endOnSignals;
    EndOnClose endOnClose;
    // The main loop is a loop of its own, so that ending it ends nothing else.
    // QCoreApplication::exit would end every running loop, the one of an open
    // message box included: after the store's fatal error box has asked for
    // the end, a second box would vanish before the user could read it.
    QEventLoop mainLoop;
    // The end is ours to request (Exit, the close box, a fatal error); the
    // last of the message boxes of a failed start closing is not one.
    const bool quitOnLastWindowClosed = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    try {
        // Terminate only asks: whoever asked carries on, and the loop ends
        // once control is back in it.
        Application->SetQuitHandler([&mainLoop] { mainLoop.exit(0); });
        // The store's fatal error box takes its caption from the title, and it
        // can appear while the main window is being built.
        Application->Title = u"ヌピカ";
        Form1 = new TForm1;
        Form1->installEventFilter(&endOnClose);
        Form1->show();
        AboutBox = new TAboutBox;
        // An end asked for while the windows were built is taken up by the
        // loop after what was queued before it.
        if (Application->Terminated()) {
            QMetaObject::invokeMethod(
                &mainLoop, [&mainLoop] { mainLoop.exit(0); }, Qt::QueuedConnection);
        }
        mainLoop.exec();
    } catch (...) {
        ReportCurrentException();
    }
    delete AboutBox;
    AboutBox = nullptr;
    delete Form1;
    Form1 = nullptr;
    // No loop is left to end.
    Application->SetQuitHandler({});
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindowClosed);
    return 0;
}
