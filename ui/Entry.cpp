#include "Entry.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QEventLoop>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <memory>

#include "FormSupport.h"
#include "Unit1.h"
#include "Unit2.h"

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
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) != 0) {
            fds_[0] = fds_[1] = -1;
            return;  // the program still runs; a signal then just ends it
        }
        writeEnd_ = fds_[0];
        notifier_ = std::make_unique<QSocketNotifier>(fds_[1], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
            char byte;
            if (::read(fds_[1], &byte, 1) == 1) {
                Application->Terminate();
                CloseOpenBoxes();
            }
        });
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int i = 0; i < kSignalCount; ++i) {
            ::sigaction(kSignals[i], &action, &previous_[i]);
        }
    }
    ~EndOnSignals() {
        if (fds_[0] < 0) {
            return;
        }
        for (int i = 0; i < kSignalCount; ++i) {
            ::sigaction(kSignals[i], &previous_[i], nullptr);
        }
        writeEnd_ = -1;
        notifier_.reset();
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    EndOnSignals(const EndOnSignals&) = delete;
    EndOnSignals& operator=(const EndOnSignals&) = delete;

  private:
    static constexpr int kSignalCount = 3;
    static constexpr int kSignals[kSignalCount] = {SIGINT, SIGTERM, SIGHUP};

    static void OnSignal(int) {
        const int saved = errno;
        if (writeEnd_ >= 0) {
            [[maybe_unused]] const ssize_t written = ::write(writeEnd_, "x", 1);
        }
        errno = saved;
    }

    static inline volatile sig_atomic_t writeEnd_ = -1;
    int fds_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previous_[kSignalCount] {};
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
    setApplicationVersion(QStringLiteral(NUPIKA_DISPLAY_VERSION));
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
