#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "CodeInput.h"
#include "InputLines.h"
#include "LookupCommand.h"
#include "Options.h"

// How a run of the companion reads what it is given: the arguments in their
// order, and standard input line by line where "-" stands among them or
// where none is given. The code lookup and the address finder both read so.

// What a run does with each line or argument.
class LineTaker {
  public:
    virtual ~LineTaker() = default;
    // One line of input or one argument, in the coding `coding` (arguments
    // come from the shell, in its UTF-8); false once a failure ends the run.
    virtual bool Take(std::string_view bytes, TextCoding coding, int number,
                      bool fromArguments) = 0;
    // A line longer than InputLines keeps: its start, and how many bytes
    // were passed over after it.
    virtual void TakeTooLong(std::string_view start, std::size_t leftOut, TextCoding coding,
                             int number) = 0;
};

// Takes each operand in order; false once a failure has ended the run.
bool TakeOperands(LineTaker& taker, const Options& options, LookupStreams& streams);

// Where a line came from, for the reports: "3 行目" or "引数 2".
std::string Where(int number, bool fromArguments);

// What a report says of a line too long: its start, and how many bytes
// after it were passed over ("「…」のあとの 1234 バイトを省きました。").
std::string TooLongLine(std::string_view start, std::size_t leftOut, TextCoding coding);

// Lines for Windows programs end as their files do.
std::string_view LineEnd(TextCoding coding);
