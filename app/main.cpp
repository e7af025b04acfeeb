#include <cstdio>
#include <cstring>

#include "ui/Entry.h"
#include "ui/QtMessagePresenter.h"

namespace {

// `nupika --version` answers before Qt is started, so it needs no display. Any
// other argument is left alone: the window program takes none.
bool AsksForVersion(int argc, char** argv) {
    return argc == 2 && std::strcmp(argv[1], "--version") == 0;
}

int PrintVersion() {
    if (std::fputs("ヌピカ " NUPIKA_VERSION "\n", stdout) < 0 || std::fflush(stdout) != 0) {
        std::perror("nupika: 標準出力に書き込めません");
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (AsksForVersion(argc, argv)) {
        return PrintVersion();
    }
    // Before anything can change the working folder: where /proc is missing,
    // the name we were started with is how the program finds its own folder.
    char* const programName = argc > 0 ? argv[0] : nullptr;
    Application->Initialize(programName);
    TNupikaApplication app(programName);
    Application->SetPresenter(std::make_shared<QtMessagePresenter>());
    return RunProgram();
}
