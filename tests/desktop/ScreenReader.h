#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Desktop.h"
#include "support/TempFolder.h"

// A real screen reader on a test's desktop: Orca, with the speech server
// speech-dispatcher and its voice espeak-ng speaking to a null sound device,
// and what Orca says read back from its log. Everything lives in a folder of
// its own (home, settings, runtime folder, logs), never the user's, and every
// process is stopped by its id when this goes.
namespace desktop {

class ScreenReader {
  public:
    // Starts the speech server and Orca on `desktop`, and waits until Orca
    // has said that it is on; throws with the reason when either fails.
    explicit ScreenReader(const Desktop& desktop);
    ~ScreenReader();
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    // Every utterance so far, in order (a line of the log each, several lines
    // where Orca said a text of several lines, joined by "\n").
    std::vector<std::string> Spoken() const;

    // What was said from utterance `from` on, once an utterance holding
    // `expected` has come and the speech has then paused; all of it, ending
    // without `expected`, when none came within `limit`.
    std::vector<std::string> WaitFor(
        std::size_t from, const std::string& expected,
        std::chrono::milliseconds limit = std::chrono::seconds(60)) const;

    // Keys pressed on the desktop (xdotool names), then what was said until
    // `expected`, as WaitFor; each step is written to standard output as
    // "keys → utterance | utterance", the transcript of the run.
    std::vector<std::string> Press(
        const std::vector<std::string>& keys, const std::string& expected,
        std::chrono::milliseconds limit = std::chrono::seconds(60)) const;
    // The same for typed text.
    std::vector<std::string> Type(const std::string& text, const std::string& expected) const;

    std::filesystem::path Log() const { return log_; }

  private:
    std::vector<std::string> After(const std::string& step, std::size_t from,
                                   const std::string& expected,
                                   std::chrono::milliseconds limit) const;
    Environment Env() const;

    const Desktop& desktop_;
    testing_support::TempFolder home_{"nupika-orca"};
    std::filesystem::path log_;
    std::unique_ptr<Process> speechServer_;
    std::unique_ptr<Process> orca_;
};

// Whether any of the utterances holds `text`.
bool Said(const std::vector<std::string>& utterances, const std::string& text);

}  // namespace desktop
