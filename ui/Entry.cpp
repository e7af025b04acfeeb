#include "Entry.h"

#include "FormSupport.h"
#include "Unit1.h"
#include "Unit2.h"

TNupikaApplication::TNupikaApplication(int& argc, char** argv) : QApplication(argc, argv) {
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
        ReportCurrentException();
    }
    delete AboutBox;
    AboutBox = nullptr;
    delete Form1;
    Form1 = nullptr;
    // No loop is left to end.
    Application->SetQuitHandler({});
    return 0;
}
