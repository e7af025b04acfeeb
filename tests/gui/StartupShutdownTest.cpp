// The life of the program: the cache folder lives exactly as long as the main
// window, every way of ending removes it, and failures are reported.
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <filesystem>
#include <memory>
#include <utility>

#include "GuiTestSupport.h"
#include "platform/Exceptions.h"
#include "ui/Entry.h"
#include "ui/FormSupport.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

using testing_support::RunFolder;
namespace fs = std::filesystem;

namespace {

// Written into a run folder before the main window is built, for the tests that need a readable
// list.
const std::vector<std::string> kSmallList = gui_testing::SmallList();

// True only for an error box captioned 例外 - ヌピカ whose owner is 0, that is, one shown without an
// owning window.
bool IsFatalErrorBox(const testing_support::ShownMessage& message) {
    return message.caption == u"例外 - ヌピカ" && message.kind == MessageKind::Error &&
           message.owner == 0;
}

// Fails the first time each way it is called: as a handler and as an event.
class Failing : public QObject {
    Q_OBJECT

  public:
    // ours chooses what the first failure throws: the program's EFOpenError with the text 壊れています,
    // or a std::runtime_error.
    explicit Failing(bool ours) : ours_(ours) {}

    void Fail() { FailOnce(handlerFailed_); }
    // Only QEvent::User is counted and may throw; it is marked handled by returning true, and
    // every other event goes on to QObject::event.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) {
            FailOnce(eventFailed_);
            return true;
        }
        return QObject::event(event);
    }

    // Counts every call by either path, the ones that throw included: two clicks and two events
    // give 4.
    int calls = 0;

  private:
    // std::exchange sets the flag and returns its old value, so only the first call on each flag
    // throws; calls is raised before the throw.
    void FailOnce(bool& failed) {
        ++calls;
        if (!std::exchange(failed, true)) {
            if (ours_) {
                throw EFOpenError(u"壊れています");
            }
            throw std::runtime_error("not ours");
        }
    }

    bool ours_;
    // The two flags are separate, so the handler path and the event path each fail once,
    // independently of each other.
    bool handlerFailed_ = false;
    bool eventFailed_ = false;
};

// Boxes that wait for their user, as the desktop's do: each runs an event loop
// of its own that only the user, a little later, ends.
class WaitingPresenter : public MessagePresenter {
  public:
    // Runs a nested QEventLoop that only the 50 ms timer quits, standing in for a user closing the
    // box. If the loop ends any other way, closedByUser stays false. The caption and kind are
    // ignored.
    void ShowMessage(WindowHandle, const std::u16string& text, const std::u16string&,
                     MessageKind) override {
        QEventLoop box;
        bool closedByUser = false;
        QTimer::singleShot(50, &box, [&] {
            closedByUser = true;
            box.quit();
        });
        box.exec();
        shown.push_back({text, closedByUser});
    }
    void Beep(unsigned) override {}

    // Each box's text, paired with whether its timer, rather than something else, ended its loop.
    std::vector<std::pair<std::u16string, bool>> shown;
};

}  // namespace

class StartupShutdownTest : public QObject {
    Q_OBJECT

  private slots:
    void cacheFolder_livesAsLongAsTheMainWindow();
    void missingList_reportsFatalErrorRequestsEndAndStillBuildsWindow();
    void run_everyEndDestroysAboutBoxThenWindowAndRemovesCache_data();
    void run_everyEndDestroysAboutBoxThenWindowAndRemovesCache();
    void noDataFolder_everyFatalBoxWaitsForItsUser();
    void exceptionLeavingHandler_isReportedAndLoopGoesOn_data();
    void exceptionLeavingHandler_isReportedAndLoopGoesOn();
};

void StartupShutdownTest::cacheFolder_livesAsLongAsTheMainWindow() {
    RunFolder folder;
    folder.WriteList(kSmallList);
    auto form = std::make_unique<TForm1>();
    // Building the main window alone makes the cache folder and fills it; no RunProgram is needed.
    QVERIFY(fs::is_directory(folder.Cache()));
    QVERIFY(!fs::is_empty(folder.Cache()));
    form.reset();
    QVERIFY(!fs::exists(folder.Cache()));
    QVERIFY(folder.Presenter().messages.empty());
    QVERIFY(!Application->Terminated());
}

void StartupShutdownTest::missingList_reportsFatalErrorRequestsEndAndStillBuildsWindow() {
    RunFolder folder;
    // No list was written, yet the window is still built: the fatal box comes first and an end is
    // requested, and the first combo box holds only its placeholder row.
    auto form = std::make_unique<TForm1>();
    const auto& messages = folder.Presenter().messages;
    QVERIFY(!messages.empty());
    QVERIFY(IsFatalErrorBox(messages.front()));
    QVERIFY(Application->Terminated());
    QCOMPARE(form->ComboBox1->count(), 1);
    QCOMPARE(form->ComboBox1->itemText(0), QStringLiteral("（なし）"));
    form.reset();
    QVERIFY(!fs::exists(folder.Cache()));
}

void StartupShutdownTest::run_everyEndDestroysAboutBoxThenWindowAndRemovesCache_data() {
    QTest::addColumn<bool>("withList");
    QTest::addColumn<QString>("how");
    QTest::newRow("Exit command by Ctrl+E") << true << QStringLiteral("ctrl+e");
    QTest::newRow("Exit command from the toolbar") << true << QStringLiteral("toolbar");
    QTest::newRow("close box") << true << QStringLiteral("close");
    QTest::newRow("SIGTERM") << true << QStringLiteral("sigterm");
    QTest::newRow("Ctrl+C in the terminal") << true << QStringLiteral("sigint");
    QTest::newRow("SIGTERM with the About box open") << true << QStringLiteral("sigterm-about");
    // Without a list, RunProgram meets the fatal error at start-up, and the same order of
    // destruction is still expected.
    QTest::newRow("fatal error at start-up") << false << QString();
}

void StartupShutdownTest::run_everyEndDestroysAboutBoxThenWindowAndRemovesCache() {
    QFETCH(bool, withList);
    QFETCH(QString, how);

    RunFolder folder;
    if (withList) {
        folder.WriteList(kSmallList);
    }
    // Filled by the destroyed signals, so the order in which the two windows go is recorded.
    QStringList destroyed;
    bool cacheWhileRunning = false;
    // Queued before the run starts, so it is the first thing the loop does.
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            // Runs once RunProgram's loop has started, so Form1 and AboutBox already exist here
            // and can be connected.
            cacheWhileRunning = fs::is_directory(folder.Cache());
            QObject::connect(AboutBox, &QObject::destroyed,
                             [&] { destroyed << QStringLiteral("AboutBox"); });
            QObject::connect(Form1, &QObject::destroyed,
                             [&] { destroyed << QStringLiteral("Form1"); });
            if (how == QStringLiteral("ctrl+e")) {
                // The Ctrl+E shortcut only reaches the main window while it is active. A QVERIFY
                // failing here only leaves the lambda.
                QApplication::setActiveWindow(Form1);
                QVERIFY(QTest::qWaitForWindowActive(Form1));
                QTest::keyClick(Form1->ComboBox1, Qt::Key_E, Qt::ControlModifier);
            } else if (how == QStringLiteral("toolbar")) {
                QTest::mouseClick(Form1->ToolButton1, Qt::LeftButton);
            } else if (how == QStringLiteral("close")) {
                Form1->close();
            } else if (how == QStringLiteral("sigterm")) {
                ::raise(SIGTERM);
            } else if (how == QStringLiteral("sigint")) {
                ::raise(SIGINT);
            } else if (how == QStringLiteral("sigterm-about")) {
                // Sent while the box's own loop runs; the box must not hold the end back.
                QTimer::singleShot(0, [] { ::raise(SIGTERM); });
                // The About box runs a loop of its own; the zero-length timer queued just before
                // it fires inside that loop.
                Form1->About1->trigger();
            }
        },
        Qt::QueuedConnection);

    // Every row, the fatal start-up included, ends with exit code 0.
    QCOMPARE(RunProgram(), 0);

    // The About box goes first, then the main window; both globals are left null afterwards.
    QCOMPARE(destroyed, (QStringList{QStringLiteral("AboutBox"), QStringLiteral("Form1")}));
    QCOMPARE(Form1, nullptr);
    QCOMPARE(AboutBox, nullptr);
    QVERIFY(cacheWhileRunning);
    QVERIFY(!fs::exists(folder.Cache()));
    const auto& messages = folder.Presenter().messages;
    if (withList) {
        QVERIFY(messages.empty());
    } else {
        QCOMPARE(messages.size(), std::size_t{1});
        QVERIFY(IsFatalErrorBox(messages.front()));
    }
}

void StartupShutdownTest::noDataFolder_everyFatalBoxWaitsForItsUser() {
    RunFolder folder;
    // Removing the data folder makes both the reading of the list and the making of the cache
    // fail.
    fs::remove(folder.Data());
    auto boxes = std::make_shared<WaitingPresenter>();
    // The replacement presenter makes each box block until its own timer fires. A box cut short by
    // the program's end would fail closedByUser.
    Application->SetPresenter(boxes);

    QCOMPARE(RunProgram(), 0);

    // The list cannot be read, then the cache cannot be made.
    QCOMPARE(boxes->shown.size(), std::size_t{2});
    for (const auto& [text, closedByUser] : boxes->shown) {
        QVERIFY2(closedByUser, qPrintable(gui_testing::Q(text)));
    }
    QVERIFY(Application->Terminated());
    QVERIFY(!fs::exists(folder.Data()));
}

void StartupShutdownTest::exceptionLeavingHandler_isReportedAndLoopGoesOn_data() {
    QTest::addColumn<bool>("ours");
    QTest::addColumn<QString>("text");
    // The expected text is the exception's own text with a period added; a foreign exception gives
    // an empty text.
    QTest::newRow("one of the program's exceptions") << true << QStringLiteral("壊れています.");
    QTest::newRow("a foreign exception") << false << QString();
}

void StartupShutdownTest::exceptionLeavingHandler_isReportedAndLoopGoesOn() {
    QFETCH(bool, ours);
    QFETCH(QString, text);

    RunFolder folder;
    Failing failing(ours);
    // A window's handler, connected as the windows connect theirs.
    QPushButton button(QStringLiteral("失敗"));
    // The handler is connected through Guarded, with failing as the context, as the windows
    // connect theirs.
    QObject::connect(&button, &QPushButton::clicked, &failing, Guarded(&failing, &Failing::Fail));
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    // The second click does not throw, so it adds no message.
    QTest::mouseClick(&button, Qt::LeftButton);
    // Any other event handler: the event loop's own report.
    QEvent event(QEvent::User);
    // sendEvent calls event() directly, so the throw leaves the event handler and meets the report
    // of TNupikaApplication.
    QCoreApplication::sendEvent(&failing, &event);
    QCoreApplication::sendEvent(&failing, &event);

    QCOMPARE(failing.calls, 4);
    const auto& messages = folder.Presenter().messages;
    // Two messages, one for each path's first failure.
    QCOMPARE(messages.size(), std::size_t{2});
    for (const auto& message : messages) {
        QCOMPARE(gui_testing::Q(message.text), text);
        QVERIFY(message.caption == u"ヌピカ");
        QCOMPARE(message.kind, MessageKind::Error);
    }
}

// The program's own QApplication, so that exceptions leaving handlers meet
// its event loop's report.
int main(int argc, char** argv) {
    // Built before any test slot runs, so that Application and its event loop's report exist while
    // qExec runs the slots.
    TNupikaApplication app(argv[0]);
    StartupShutdownTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "StartupShutdownTest.moc"
