#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "platform/AnsiString.h"
#include "platform/StringList.h"
#include "postal/BulkAllocator.h"
#include "postal/SearchProgram.h"

// The store's code lookup for many codes in a row. Built once from the
// store's index and the cache files that it names, it gives each code the
// answer of SearchProgram::GetAddresses without reading a file per code.
class CodeIndex {
  public:
    // Reads the store's index and every cache file it names (from the cache
    // folder or the store's memory), once, and answers with the store's
    // offices. Call it after the split; the store must outlive it.
    explicit CodeIndex(const SearchProgram& store);
    ~CodeIndex();
    CodeIndex(const CodeIndex&) = delete;
    CodeIndex& operator=(const CodeIndex&) = delete;

    // What GetAddresses gives for the code. Where GetAddresses would meet a
    // failure on its way to the code's hits (a cache file it cannot read, an
    // index line or record too short), the same exception is raised instead.
    AnsiString Addresses(const AnsiString& code) const;

  private:
    // A piece of text_.
    struct Span {
        std::uint32_t start = 0;
        std::uint32_t length = 0;
    };
    // A code with its head: the first eight bytes as a number that orders as
    // they do, so that most comparisons of codes take one instruction.
    struct Code {
        std::uint64_t head;
        std::string_view text;
    };
    // One record of a cache file: its code, and its city and town area as
    // the lookup joins them, or the index in failures_ of what reading them
    // raised.
    struct Hit {
        std::uint64_t head = 0;  // of the code
        Span code;
        Span cityAndTown;
        int failure = -1;
    };
    // The records of one cache file: hits_[first, last), by code, a code's
    // records in file order.
    struct File {
        std::exception_ptr failure;  // the file could not be read, or a record has no code
        std::size_t first = 0;
        std::size_t last = 0;
    };
    // One line of the store's index: its first three fields as ANSI text.
    struct Line {
        TStringList fields;
        std::vector<AnsiString> ansi;
        const File* file = nullptr;

        const AnsiString& Field(int index) const;
    };

    static std::uint64_t Head(std::string_view code);
    // The order in which the store compares codes.
    static bool Before(const Code& a, const Code& b);

    const File& FileOf(const SearchProgram& store, const AnsiString& prefecture);
    void Reserve(const SearchProgram& store, const std::set<AnsiString>& prefectures);
    void SortOutRanges();
    // The index lines whose ranges hold the code, in index order.
    const std::vector<const Line*>& LinesHolding(const Code& code) const;
    Span Keep(std::string_view text);
    std::string_view Text(Span span) const;
    Code Key(const Hit& hit) const { return {hit.head, Text(hit.code)}; }

    // The store's offices, read when the store was made: the store outlives
    // its index.
    const OfficeList& offices_;
    std::vector<Line> lines_;
    // Every lowest and highest code of the index, in order, once each. Between
    // two neighbours, and at each, the same lines hold every code; their lines
    // are in holding_: [0] below the first bound, [2k + 1] at bound k, and
    // [2k + 2] between bounds k and k + 1 (the last one past the last bound).
    // Left empty when an index line is too short to have a range: every line
    // is then tested in turn, so that its failure comes where the lookup's does.
    std::vector<Code> bounds_;  // views of the lines' fields
    std::vector<std::vector<const Line*>> holding_;
    std::map<AnsiString, File> files_;
    std::vector<Hit, BulkAllocator<Hit>> hits_;
    // The heads of hits_ apart, so that a search runs through little memory.
    std::vector<std::uint64_t, BulkAllocator<std::uint64_t>> heads_;
    std::basic_string<char, std::char_traits<char>, BulkAllocator<char>> text_;
    std::vector<std::exception_ptr> failures_;
};
