#pragma once

#include <QApplication>

#include "platform/Application.h"

// The program's QApplication. It is given the program's name alone: the tool
// takes no command-line arguments, and Qt would act on options of its own
// (-style, -reverse, -qwindowtitle, -platform...). An exception that leaves an
// event handler is reported with the standard exception report, and the event
// loop goes on.
class TNupikaApplication : public QApplication {
  public:
    // `programName` is argv[0], or null when the program was started without one.
    explicit TNupikaApplication(char* programName);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The whole run of the program on an existing QApplication: builds the main
// window and the About box, runs the event loop until an end is requested
// (Terminate, or the main window closed), then destroys the About box and the
// main window, in that order. An end requested while a message box or the
// About box is open takes effect once that box is closed and control is back
// in the main loop. Message boxes go to whichever presenter the application
// object holds. Always returns 0.
int RunProgram();
