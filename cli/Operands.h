#pragma once

#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

#include "CodeInput.h"
#include "InputLines.h"
#include "LookupCommand.h"
#include "Options.h"

// How a run of the companion reads what it is given: the arguments in their
// order, and standard input line by line where "-" stands among them or
// where none is given. The code lookup and the address finder both read so.

// What a run does with each line or argument, and whether it answered all.
class LineTaker {
  public:
    explicit LineTaker(LookupStreams& streams) : streams_(streams) {}
    virtual ~LineTaker() = default;
    LineTaker(const LineTaker&) = delete;
    LineTaker& operator=(const LineTaker&) = delete;

    // One line of input or one argument, in the coding `coding` (arguments
    // come from the shell, in its UTF-8); false once a failure ends the run.
    virtual bool Take(std::string_view bytes, TextCoding coding, int number,
                      bool fromArguments) = 0;
    // A line longer than InputLines keeps: its start, and how many bytes
    // were passed over after it.
    virtual void TakeTooLong(std::string_view start, std::size_t leftOut, TextCoding coding,
                             int number) = 0;

    // Whether every line was answered, with no report and nothing undecided.
    bool AllFound() const { return allFound_; }

  protected:
    // Starts the report of a line left unanswered: "3 行目: ".
    std::ostream& Problem(int number, bool fromArguments);
    // A line answered, but not in full.
    void NotAllFound() { allFound_ = false; }

    LookupStreams& streams_;

  private:
    bool allFound_ = true;
};

// Takes each operand in order; false once a failure has ended the run.
bool TakeOperands(LineTaker& taker, const Options& options, LookupStreams& streams);

// Where a line came from, for the reports: "3 行目" or "引数 2".
std::string Where(int number, bool fromArguments);

// What a report says of a line too long: its start, and how many bytes
// after it were passed over ("「…」のあとの 1234 バイトを省きました。").
std::string TooLongLine(std::string_view start, std::size_t leftOut, TextCoding coding);

// What a report says of a line with bytes that its coding cannot have.
std::string UnreadableLine(std::string_view bytes, TextCoding coding);

// Lines for Windows programs end as their files do.
std::string_view LineEnd(TextCoding coding);
