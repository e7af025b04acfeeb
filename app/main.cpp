#include "ui/Entry.h"
#include "ui/QtMessagePresenter.h"

int main(int argc, char** argv) {
    TNupikaApplication app(argc, argv);
    Application->SetPresenter(std::make_shared<QtMessagePresenter>());
    return RunProgram();
}
