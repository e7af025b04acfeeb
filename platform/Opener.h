#pragma once

#include <chrono>
#include <string>

// Hands `target` to a program that opens things (the desktop's opener), as
// the shell's "open" does: the program is looked up on PATH and started with
// `target` as its one argument, byte for byte, never through a shell. Waits
// at most `wait` for it to end.
//
// True when it ended with status 0, or is still running when the wait is
// over: it then goes on by itself (a browser it started may stay in front of
// it for as long as the user keeps it open) and is reaped whenever it ends.
// False when it cannot be started, ends with another status, or is killed.
bool RunOpener(const std::string& program, const std::string& target,
               std::chrono::milliseconds wait);
