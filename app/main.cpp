#include "ui/Entry.h"
#include "ui/QtMessagePresenter.h"

int main(int argc, char** argv) {
    // Before anything can change the working folder: where /proc is missing,
    // the name we were started with is how the program finds its own folder.
    char* const programName = argc > 0 ? argv[0] : nullptr;
    Application->Initialize(programName);
    TNupikaApplication app(programName);
    Application->SetPresenter(std::make_shared<QtMessagePresenter>());
    return RunProgram();
}
