#pragma once

#include <exception>
#include <map>
#include <unordered_map>
#include <vector>

#include "platform/AnsiString.h"
#include "platform/StringList.h"
#include "postal/SearchProgram.h"

// The store's code lookup for many codes in a row. Built once from the
// store's index and the cache files that it names, it gives each code the
// answer of SearchProgram::GetAddresses without reading a file per code.
class CodeIndex {
  public:
    // Reads the store's index and every cache file it names, once. Call it
    // after the split.
    explicit CodeIndex(const SearchProgram& store);

    // What GetAddresses gives for the code. Where GetAddresses would meet a
    // failure on its way to the code's hits (a cache file it cannot read, an
    // index line or record too short), the same exception is raised instead.
    AnsiString Addresses(const AnsiString& code) const;

  private:
    // One record of a cache file with its code: the city and town area as
    // the lookup joins them, or what reading them raised.
    struct Hit {
        AnsiString cityAndTown;
        std::exception_ptr failure;
    };
    struct File {
        std::exception_ptr failure;  // the file could not be read, or a record has no code
        std::unordered_map<AnsiString, std::vector<Hit>> hits;
    };
    // One line of the store's index: its first three fields as ANSI text.
    struct Line {
        TStringList fields;
        std::vector<AnsiString> ansi;
        const File* file = nullptr;

        const AnsiString& Field(int index) const;
    };

    const File& FileOf(const AnsiString& appDir, const AnsiString& prefecture);

    std::vector<Line> lines_;
    std::map<AnsiString, File> files_;
};
