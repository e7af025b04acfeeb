#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/AnsiString.h"
#include "platform/StringList.h"

// Japan Post's list of the codes that large offices and post-office boxes have
// for themselves, data/JIGYOSYO.CSV beside the national list. It is optional:
// without the file the list is empty and the code lookup answers as before.
//
// The file is read with the national list's file and field rules (byte-order
// mark, else code page 932; the same line and field split). An office's line
// in the code lookup is fields 3 to 6 (prefecture, city, town area, the rest
// of the address) one after the other, a full-width space, and field 2 (the
// office's name), as they stand; its code is field 7.
//
// Like the national list, a code page 932 file stays where it is: the load
// reads it through once for each line's code and place, and a lookup reads
// again the lines of its code.
class OfficeList {
  public:
    OfficeList();
    ~OfficeList();
    OfficeList(OfficeList&&) noexcept;
    OfficeList& operator=(OfficeList&&) noexcept;

    // Replaces the list by the offices of appPath/data/JIGYOSYO.CSV (the
    // program folder as the file system names it), or by none
    // when there is no such file. Throws EFOpenError when the file is there
    // but cannot be read, and EStringListError naming the line when a line has
    // fewer than 8 fields; the list is then empty.
    void Load(const std::string& appPath);

    int Count() const noexcept { return static_cast<int>(entries_.size()); }

    // The lines of the offices with this code, in file order, joined by
    // "\r\n"; empty for none. Throws EFOpenError when the file can no longer
    // be read, and EStringListError when a line read again lacks a field.
    AnsiString Lines(std::string_view code) const;

    // The same list with every line read once and kept, for answering many
    // codes from memory; throws as Lines does.
    OfficeList InMemory() const;

  private:
    struct OpenFile;
    // An office: its code's first eight bytes as a number that orders as they
    // do, and where its line is: its offset and length in the file, or its
    // index in decoded_ or kept_.
    struct Entry {
        std::uint64_t head = 0;
        std::uint64_t where = 0;
        std::uint64_t length = 0;
    };

    void LoadFile(const std::string& path);
    void LoadDecoded(const std::string& path);
    void Sort();
    // Cuts the entry's line into `fields`, reading it into `bytes` from the file.
    template <class Fields>
    void Read(const Entry& entry, Fields& fields, std::string& bytes) const;

    std::shared_ptr<const OpenFile> file_;  // a code page 932 file
    TStringList decoded_;                   // a file with a byte-order mark
    // Or each office's code and line, kept (InMemory).
    std::vector<std::pair<AnsiString, AnsiString>> kept_;
    std::vector<Entry> entries_;  // by head, then file order
};

// The code lookup's answer for a code, the one the window and the companion
// show: the national list's hits (each prefecture, city and town area one
// after the other, joined by "\r\n") rewritten as RewriteHits does, then the
// offices' lines for the code (OfficeList::Lines); "該当なし！" when there is
// neither.
AnsiString CodeAnswer(const AnsiString& nationalHits, const AnsiString& officeLines);
