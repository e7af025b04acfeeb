#pragma once

#include <QApplication>

#include "platform/Application.h"

// The program's QApplication. An exception that leaves an event handler is
// reported with the standard exception report, and the event loop goes on.
class TNupikaApplication : public QApplication {
  public:
    TNupikaApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The whole run of the program on an existing QApplication: builds the main
// window and the About box, runs the event loop until an end is requested,
// then destroys the About box and the main window, in that order. Message
// boxes go to whichever presenter the application object holds. Always
// returns 0.
int RunProgram();
