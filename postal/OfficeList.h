#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/AnsiString.h"

// Japan Post's list of the codes that large offices and post-office boxes have
// for themselves, data/JIGYOSYO.CSV beside the national list. It is optional:
// without the file the list is empty and the code lookup answers as before.
//
// The file is read with the national list's file and field rules (byte-order
// mark, else code page 932, or UTF-8 where the whole file is; the same line
// and field split), once, and held in memory: a few megabytes. An office's
// line in the code lookup is fields 3 to 6 (prefecture, city, town area, the
// rest of the address) one after the other, a full-width space, and field 2
// (the office's name), as they stand; its code is field 7.
class OfficeList {
  public:
    // Replaces the list by the offices of appPath/data/JIGYOSYO.CSV (the
    // program folder as the file system names it), or by none when there is
    // no such file. Throws EFOpenError when the file is there but cannot be
    // read (or is too large to hold), and EStringListError naming the line
    // when a line has fewer than 8 fields; the list is then empty.
    void Load(const std::string& appPath);

    int Count() const noexcept { return static_cast<int>(offices_.size()); }

    // The lines of the offices with this code, in file order, joined by
    // "\r\n"; empty for none.
    AnsiString Lines(std::string_view code) const;

    // Calls visit(code, name, address) for every office in file order, each
    // in code page 932: the code (field 7), the name (field 2) and the
    // address (fields 3 to 6 one after the other).
    template <class Visit>
    void ForEach(Visit visit) const {
        for (const Office& office : offices_) {
            visit(std::string_view(office.code), std::string_view(office.name),
                  std::string_view(office.address));
        }
    }

  private:
    struct Office {
        AnsiString code;
        AnsiString name;
        AnsiString address;
    };

    std::vector<Office> offices_;  // in file order
    // Indexes into offices_ by code, a code's offices in file order.
    std::vector<std::size_t> byCode_;
};
