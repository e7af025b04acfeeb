#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AnsiString.h"
#include "platform/StringList.h"

// Japan Post's list of the codes that large offices and post-office boxes have
// for themselves, data/JIGYOSYO.CSV beside the national list. It is optional:
// without the file the list is empty and the code lookup answers as before.
//
// The file is read with the national list's file and field rules (byte-order
// mark, else code page 932, or UTF-8 where the whole file is; the same line
// and field split), once, and held in memory: a few megabytes. The load keeps
// only each office's code and where its line is; an answer cuts the lines of
// its code again, so that one code costs little more than the read. An
// office's line in the code lookup is fields 3 to 6 (prefecture, city, town
// area, the rest of the address) one after the other, a full-width space, and
// field 2 (the office's name), as they stand; its code is field 7.
class OfficeList {
  public:
    OfficeList() = default;
    // Where the lines are held is the list's own: it is moved, never copied.
    OfficeList(const OfficeList&) = delete;
    OfficeList& operator=(const OfficeList&) = delete;
    OfficeList(OfficeList&&) noexcept = default;
    OfficeList& operator=(OfficeList&&) noexcept = default;
    ~OfficeList() = default;

    // Replaces the list by the offices of appPath/data/JIGYOSYO.CSV (the
    // program folder as the file system names it), or by none when there is
    // no such file. Throws EFOpenError when the file is there but cannot be
    // read (or is too large to hold), and EStringListError naming the line
    // when a line has fewer than 8 fields; the list is then empty.
    void Load(const std::string& appPath);

    int Count() const noexcept { return static_cast<int>(byCode_.size()); }

    // The lines of the offices with this code, in file order, joined by
    // "\r\n"; empty for none.
    AnsiString Lines(std::string_view code) const;

    // Calls visit(code, name, address) for every office in file order, each
    // in code page 932: the code (field 7), the name (field 2) and the
    // address (fields 3 to 6 one after the other).
    void ForEach(const std::function<void(std::string_view code, std::string_view name,
                                          std::string_view address)>& visit) const;

  private:
    // An office: the first eight bytes of its code as a number that orders
    // as they do, its line's number, and the line's bytes in the held file
    // when the list is walked on its bytes (else its item is decoded).
    struct Entry {
        std::uint64_t head = 0;
        const char* bytes = nullptr;
        std::uint32_t size = 0;
        std::uint32_t line = 0;
    };
    class LineFields;

    // Cuts the office's line into `fields`.
    void Cut(const Entry& entry, LineFields& fields) const;

    TStringList lines_;          // the file, held
    bool walked_ = false;        // on its bytes, not as decoded items
    std::vector<Entry> byCode_;  // by head, a head's offices in file order
};
