#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/AnsiString.h"
#include "platform/StringList.h"
#include "postal/BulkAllocator.h"

// The cache that the split writes and the lookups read: one file per
// prefecture of records "code,city,town area", and the index lines
// "lowest,highest,prefecture", each split with the field split.
inline constexpr int kRecordCode = 0;
inline constexpr int kRecordCity = 1;
inline constexpr int kRecordTown = 2;
inline constexpr int kIndexLowest = 0;
inline constexpr int kIndexHighest = 1;
inline constexpr int kIndexPrefecture = 2;

// The phrases the split rewrites in a town area before it writes the record,
// and the code lookup in its answer. Each rewrite is made on the bytes of text
// that round trips unchanged, else on the decoded text.
inline constexpr std::u16string_view kUnlisted = u"以下に掲載がない場合";
inline constexpr std::u16string_view kUnregistered = u"以下に登録がない場合";
inline constexpr std::u16string_view kUnknownTown = u"（町域不明）";
inline constexpr std::u16string_view kNextBuildingsExcepted = u"（次のビルを除く）";

void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to);

// The code lookup's hits (each prefecture, city and town one after the other,
// hits joined by "\r\n") as it shows them: "以下に登録がない場合" becomes
// "（町域不明）" and "（次のビルを除く）" goes.
AnsiString RewriteHits(const AnsiString& hits);

// Where the program's folder is not known, no path of ours can be formed:
// anything built on the empty folder would land in the file system's root.
// Throws Failure, the file layer's failure for the step, naming `what`.
template <class Failure>
void RequireAppDir(const std::string& appPath, std::u16string_view what) {
    if (appPath.empty()) {
        throw Failure(u"このプログラムのフォルダーがわからないため、" + std::u16string(what) +
                      u"を使えません。プログラムをフォルダー名を含むパスで起動してください");
    }
}

// The cache file of a prefecture in the program's folder `appPath` (file-system
// bytes). A name that cannot be one file of the cache folder is refused as the
// file layer's own failure for the step (EFOpenError to read, EFCreateError to
// write), so it ends like an unreadable file.
std::string PrefectureFileToRead(const std::string& appPath, const AnsiString& prefecture);
std::string PrefectureFileToWrite(const std::string& appPath, const AnsiString& prefecture);

// Cache files kept in memory by a copy that does not own the cache folder: the
// bytes each file would hold, by its path (as PrefectureFileToWrite forms
// it). They save, load and fail as the folder's files do, the folder holding
// only what the split saved.
class KeptFiles {
  public:
    // As SaveToFile would write `records` at `path`; throws EFCreateError
    // where the file system would refuse the path.
    void Save(const std::string& path, const TStringList& records);
    // As LoadFromFile would read `path` into `into`; throws EFOpenError where
    // no file was saved there.
    void Load(const std::string& path, TStringList& into) const;
    // The bytes saved at `path`, or 0.
    std::size_t Size(const std::string& path) const;
    // Room for this many bytes of files at once (the list's size will do:
    // no record is longer than its line), taken in few page faults.
    void Reserve(std::size_t bytes);

  private:
    // Where the files' bytes go, one after the other. A full one is left as
    // it is and another begun: what was handed out never moves.
    struct Arena {
        std::basic_string<char, std::char_traits<char>, BulkAllocator<char>> bytes;
    };
    struct File {
        std::shared_ptr<const Arena> arena;
        std::string_view bytes;
    };

    std::shared_ptr<Arena> arena_;
    std::map<std::string, File> files_;
    std::string encoded_;
};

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
