// Preloaded into a program under test, this stands for a file system that
// keeps no locks: every flock fails with ENOLCK.
#include <sys/file.h>

#include <cerrno>

extern "C" int flock(int, int) {
    errno = ENOLCK;
    return -1;
}
