#include "Entry.h"

#include "Unit1.h"
#include "Unit2.h"
#include "platform/Exceptions.h"

namespace {

// What a handler of the entry or the event loop does with an exception that
// reached it; a foreign exception is reported as one of ours without text.
void ReportException(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Exception& e) {
        Application->ShowException(e);
    } catch (...) {
        Application->ShowException(Exception(std::u16string()));
    }
}

}  // namespace

TNupikaApplication::TNupikaApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationVersion(QStringLiteral(NUPIKA_DISPLAY_VERSION));
}

bool TNupikaApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportException(std::current_exception());
        return false;
    }
}

int RunProgram() {
    try {
        // Terminate only posts the end: whoever asked for it carries on, and
        // the loop ends once it gets back to its queue.
        Application->SetQuitHandler([] {
            QMetaObject::invokeMethod(
                qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        });
        // The store's fatal error box takes its caption from the title, and it
        // can appear while the main window is being built.
        Application->Title = u"ヌピカ";
        Form1 = new TForm1;
        Form1->show();
        AboutBox = new TAboutBox;
        QApplication::exec();
    } catch (...) {
        ReportException(std::current_exception());
    }
    delete AboutBox;
    AboutBox = nullptr;
    delete Form1;
    Form1 = nullptr;
    // No loop is left to end.
    Application->SetQuitHandler({});
    return 0;
}
