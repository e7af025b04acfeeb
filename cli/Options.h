#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CodeInput.h"

// What the command line of `nupika-lookup` asks for.
struct Options {
    TextCoding coding = TextCoding::Utf8;
    bool help = false;
    bool version = false;
    bool address = false;
    // The codes of written addresses, as columns or (json) JSON objects.
    bool find = false;
    bool json = false;
    // No progress lines on standard error.
    bool quiet = false;
    // Codes, written addresses (--find), or the three names of --address;
    // "-" among codes and addresses stands for standard input.
    std::vector<std::string> operands;
};

// The operand that stands for standard input, as it does for cat or sort.
inline constexpr std::string_view kStandardInput = "-";

// Reads the arguments (the program name left out); std::nullopt after a
// usage error has been reported on `err`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::ostream& err);

// What --help prints.
std::string_view HelpText();

// What --version prints: the program's name and version on one line.
std::string VersionLine();

// Starts a line of the companion on standard error: its name first, as a
// message of a command in a pipeline is told apart.
std::ostream& Report(std::ostream& err);
