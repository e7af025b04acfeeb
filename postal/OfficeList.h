#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AnsiString.h"

// Japan Post's list of the codes that large offices and post-office boxes have
// for themselves, data/JIGYOSYO.CSV beside the national list. It is optional:
// without the file the list is empty and the code lookup answers as before.
//
// The file is read with the national list's file and field rules (byte-order
// mark, else code page 932; the same line and field split). Of each line the
// code (field 7) and the line the code lookup shows are kept: fields 3 to 6
// (prefecture, city, town area, the rest of the address) one after the other,
// a full-width space, and field 2 (the office's name), as they stand.
class OfficeList {
  public:
    // Replaces the list by the offices of appDir/data/JIGYOSYO.CSV, or by none
    // when there is no such file. Throws EFOpenError when the file is there
    // but cannot be read, and EStringListError naming the line when a line has
    // fewer than 8 fields; the list is then empty.
    void Load(const AnsiString& appDir);

    int Count() const noexcept { return static_cast<int>(entries_.size()); }

    // Appends the lines of the offices with this code, in file order, each
    // after "\r\n" unless `answer` is empty.
    void AppendLines(std::string_view code, AnsiString& answer) const;

  private:
    // A piece of text_.
    struct Span {
        std::uint32_t start = 0;
        std::uint32_t length = 0;
    };
    struct Entry {
        Span code;
        Span line;
    };

    void Add(std::string_view code, std::string_view line);
    std::string_view Text(Span span) const;

    // Codes and lines, one after the other; entries_ by code, then file order.
    std::string text_;
    std::vector<Entry> entries_;
};

// The code lookup's answer for a code, the one the window and the companion
// show: the national list's hits (each prefecture, city and town area one after
// the other, joined by "\r\n") rewritten as FinishAddresses does, then the
// offices' lines for the code; "該当なし！" when there is neither.
AnsiString CodeAnswer(const AnsiString& nationalHits, const OfficeList& offices,
                      std::string_view code);
