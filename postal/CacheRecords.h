#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/AnsiString.h"
#include "platform/StringList.h"

// The cache that the split writes and the lookups read: one file per
// prefecture of records "code,city,town area", and the index lines
// "lowest,highest,prefecture", each split with the field split.
inline constexpr int kRecordCode = 0;
inline constexpr int kRecordCity = 1;
inline constexpr int kRecordTown = 2;
inline constexpr int kIndexLowest = 0;
inline constexpr int kIndexHighest = 1;
inline constexpr int kIndexPrefecture = 2;

// A code's first eight bytes as a number that orders as they do (a shorter
// code read as ending in 0 bytes), so that most comparisons of codes take one
// instruction; a code of up to eight bytes is all in it.
inline std::uint64_t CodeHead(std::string_view code) {
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        head = head << 8 | (i < code.size() ? static_cast<unsigned char>(code[i]) : 0u);
    }
    return head;
}

// One record of a prefecture file split into its code, city and town area,
// each in the ANSI form that encoding its decoded field gives. A record still
// in its file is cut on its bytes: each field's bytes decode to the field of
// the decoded record, and a field whose bytes round trip unchanged is its own
// ANSI form, so only the others are decoded and encoded again.
class RecordFields {
  public:
    void FromAnsi(std::string_view record);
    void FromWide(std::u16string_view record);

    // Throws the list's index failure for a field the record lacks, as
    // reading it from the split of the decoded record does. The code's text
    // lasts until another field is asked for; the others', until the next record.
    std::string_view Field(int index);

  private:
    static constexpr int kFields = kRecordTown + 1;

    AnsiFieldList fields_;
    TStringList wide_;
    bool fromWide_ = false;
    // A record cut on its bytes is cut as far as a field asked for needs:
    // most records are passed over on their code alone.
    std::string_view record_;
    int cut_ = 0;
    std::array<AnsiString, kFields> encoded_;
};

// Calls `record` with each record of a loaded prefecture file, first to last:
// cut on the bytes of the file while the list is still in it, else from its
// decoded items.
template <class Record>
void ForEachRecord(const TStringList& records, RecordFields& fields, Record record) {
    const bool walked = records.ForEachAnsiLine([&](std::string_view line) {
        fields.FromAnsi(line);
        record(fields);
    });
    for (int i = 0; !walked && i < records.Count(); ++i) {
        fields.FromWide(records.Strings(i));
        record(fields);
    }
}
