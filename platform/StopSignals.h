#pragma once

#include <csignal>
#include <initializer_list>
#include <vector>

// The stop signals of a run: Ctrl+C in the terminal (SIGINT), the session's
// SIGTERM, a closed terminal (SIGHUP) and, for a program writing into a pipe,
// a reader that went away (SIGPIPE). While an object of this class lives, such
// a signal does not end the process: it is remembered, and a byte is written
// into a pipe whose read end the program watches (poll, a socket notifier), so
// that the run ends its own way and removes its cache. The handler does
// nothing else: only async-signal-safe calls.
//
// A signal that was ignored when the object was made stays ignored: whoever
// started us (nohup, a shell running us in the background) asked for that.
// The handlers do not restart what they interrupt, so a call blocked in the
// kernel (a write into a full pipe) returns EINTR; a loop that retries on
// EINTR asks StopRequested() first. A second stop signal while the first is
// being handled ends the process at once, as it would without us: someone who
// presses Ctrl+C twice wants it gone, whatever it is waiting for. (A second
// SIGPIPE only says that another write failed, and ends nothing.)
//
// One object at a time per process; it puts the previous handlers back when
// it goes.
class StopSignals {
  public:
    explicit StopSignals(std::initializer_list<int> caught = {SIGINT, SIGTERM, SIGHUP});
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Whether a stop signal has come while the handlers were in place. Anyone
    // may ask, also where no object is at hand: a box that would wait for a
    // user who has asked for the end is better not shown.
    static bool Asked() noexcept;

    // Readable once a stop signal has come: one byte for each signal. -1 when
    // no pipe could be made; the handlers are then not installed either, and
    // a signal ends the process as it would without us.
    int ReadEnd() const noexcept { return readEnd_; }
    // Takes one signal's byte from the read end; false when none was there.
    bool TakeNotice() const noexcept;

    // Ends the process the way the first stop signal would have ended it, as
    // the shell or the caller expects from a signalled program; returns when
    // none has come.
    void EndAsSignalled();

  private:
    static void OnSignal(int signal);

    int readEnd_ = -1;
    // The signals we caught, with what was there before.
    std::vector<int> signals_;
    std::vector<struct sigaction> previous_;
};

// For a loop that calls again what a signal interrupted: whether to go on,
// which is when the call failed with EINTR and no stop has been asked.
bool RetryAfterInterrupt(int error) noexcept;
