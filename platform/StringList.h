#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TextEncoding.h"

// How the text-file load reads a file without a byte-order mark: as code page
// 932, or as UTF-8 when the whole file is UTF-8 beyond plain ASCII (which no
// text in code page 932 beyond ASCII is), else as code page 932.
enum class Unmarked { Ansi, Utf8OrAnsi };

// The largest file the text-file load takes, some sixty times Japan Post's
// largest list: a larger one is refused as too large before anything of its
// size is held, whatever size it claims.
inline constexpr std::size_t kLargestLoadedFile = std::size_t{1} << 30;

// An ordered list of UTF-16 lines with the file and text rules the store
// relies on. Indexes count from 0; duplicates are kept; nothing is sorted.
//
// Two kinds of list stay in their code page 932 bytes until an item is asked
// for, since decoding a whole national list into UTF-16 strings costs far
// more than the work done with it: a list loaded from a code page 932 file
// keeps the file open and reads it again when needed (ForEachAnsiLine walks
// its lines as bytes), and a list filled by TryAddAnsi holds the bytes it would
// save. A list loaded from a UTF-8 file without a mark (Unmarked::Utf8OrAnsi)
// is held in memory converted to code page 932, and walked the same way, and
// so is a file loaded whole (LoadWholeFile, LoadFromBytes). The first use that
// needs UTF-16 items decodes them all, once (from a file read again:
// EFOpenError should it no longer read); every result is what the list of
// decoded items gives. A file read again is the file the load read: one
// written over since (its size, times or identity changed) fails the walk
// with EFOpenError rather than give lines of another list.
//
// Clear keeps the strings' storage for the next fill, so a list that is split
// into again and again (one line after another) does not allocate each time.
class TStringList {
  public:
    int Count() const {
        if (form_ == Form::File) {
            Decode();
        }
        return count_;
    }

    // Throws EStringListError when index is not in [0, Count).
    const std::u16string& Strings(int index) const {
        if (form_ != Form::Wide) {
            Decode();
        }
        if (index < 0 || index >= count_) {
            ThrowIndexError(index);
        }
        return items_[static_cast<std::size_t>(index)];
    }
    // Replaces the item at an index, with the range check of reading.
    void SetStrings(int index, std::u16string_view value);

    void Add(std::u16string_view value);
    // Adds the item that these code page 932 bytes decode to, keeping the
    // bytes as they are, when they round trip unchanged (RoundTripsUnchanged),
    // hold no line break, and the list is empty or was filled this way; returns
    // whether it did. Otherwise adds nothing and returns false.
    bool TryAddAnsi(std::string_view bytes);
    void Clear() noexcept;

    // Field split: replaces the items by the fields of one comma-separated line.
    // With maxFields, the split stops once it has that many: the items are the
    // first maxFields fields of the full split (fewer when the line has fewer).
    void SetCommaText(std::u16string_view line, int maxFields = INT_MAX);

    // Line split: replaces the items by the lines of a text; "\r\n", "\r" and
    // "\n" each end a line and a final line break adds no empty line.
    void SetText(std::u16string_view text);

    // Every item followed by "\r\n".
    std::u16string Text() const;

    // Text-file load: reads the whole file, picks the encoding by its
    // byte-order mark (else as `unmarked` says), and replaces the items by its
    // lines. A UTF-8 file without a mark gives the items its conversion to
    // code page 932 would: characters the code page cannot hold read "?".
    // Throws EFOpenError when the file cannot be opened or read, or is larger
    // than kLargestLoadedFile; the list is then unchanged.
    void LoadFromFile(std::u16string_view fileName, Unmarked unmarked = Unmarked::Ansi);
    // The same for a path given as the file system's own bytes (which need be
    // no UTF-8); messages show it decoded as UTF-8.
    void LoadFromFile(const std::string& path, Unmarked unmarked = Unmarked::Ansi);
    // The same, reading the file once and holding its bytes: nothing later
    // reads the file again.
    void LoadWholeFile(const std::string& path, Unmarked unmarked = Unmarked::Ansi);
    // The same on bytes in memory that a file would hold (LoadFromFile's
    // default, without looking for UTF-8), which `keep` keeps alive: the list
    // holds on to it.
    void LoadFromBytes(std::shared_ptr<const void> keep, std::string_view bytes);

    // Text-file save: every item followed by "\r\n", in the encoding of the
    // last load (with its mark) or code page 932. The file is written whole
    // under a new name in its folder, then renamed into place, so that nobody
    // reading it meets it half-written. Throws EFCreateError when the file
    // cannot be created or written; no new file is then left behind.
    void SaveToFile(std::u16string_view fileName) const;
    void SaveToFile(const std::string& path) const;
    // The bytes SaveToFile writes: the list's own, or encoded into `encoded`.
    std::string_view SaveToBytes(std::string& encoded) const;

    std::optional<TextEncoding> Encoding() const noexcept { return encoding_; }

    // For a list loaded from a code page 932 file (or a UTF-8 one converted)
    // whose items nothing has asked for yet: calls `line` with the bytes of
    // each line in turn (the bytes that decode to the item) and returns true.
    // Otherwise does nothing and returns false. A line that decodes to more
    // than `longest` characters is never held whole: `tooLong` is called in
    // its place, and the walk goes on with the next line. Throws EFOpenError
    // when the file cannot be read again, or is no longer as the load found
    // it (then after the lines read, which are best not kept).
    bool ForEachAnsiLine(const std::function<void(std::string_view)>& line,
                         std::size_t longest = SIZE_MAX,
                         const std::function<void()>& tooLong = {}) const;

  private:
    struct OpenFile;
    // Where the items are: decoded in items_, still in the file, or as the
    // code page 932 bytes of TryAddAnsi and Add in bytes_.
    enum class Form { Wide, File, Ansi };

    [[noreturn]] static void ThrowIndexError(int index);
    // The file steps on a file-system path, reported as `fileName`.
    void LoadFromPath(const std::string& path, std::u16string_view fileName, Unmarked unmarked,
                      bool whole);
    // Holds the bytes of a file read whole, as the load would read them.
    void LoadHeld(std::shared_ptr<const void> keep, std::string_view bytes, Unmarked unmarked);
    // The items of a file with a byte-order mark, from its text after the mark.
    void SetMarkedText(std::string_view text, TextEncoding encoding);
    void SaveToPath(const std::string& path, std::u16string_view fileName) const;

    // The next item, emptied, reusing the storage a cleared list left behind.
    std::u16string& NextSlot() const {
        if (static_cast<std::size_t>(count_) == items_.size()) {
            items_.emplace_back();
        }
        std::u16string& slot = items_[static_cast<std::size_t>(count_++)];
        slot.clear();
        return slot;
    }
    // Makes the list hold decoded items (Form::Wide), decoding what it holds.
    void Decode() const;
    // An empty Form::Wide list.
    void ClearToWide() const noexcept;
    // Every item in code page 932, each followed by "\r\n".
    std::string AnsiBytes() const;

    // Decoding on first use changes how a list holds its items, never what
    // they are, so the const readers may do it.
    mutable Form form_ = Form::Wide;
    mutable std::vector<std::u16string> items_;
    mutable int count_ = 0;
    mutable std::shared_ptr<const OpenFile> file_;
    mutable std::string bytes_;
    // Items added as UTF-16 to a Form::Ansi list, by index, in order: their
    // bytes in bytes_ may decode to something else.
    mutable std::vector<std::pair<int, std::u16string>> added_;
    std::optional<TextEncoding> encoding_;
};

// The failures of the text-file load and save for an errno, naming the path
// (file-system bytes) decoded as UTF-8: for files kept in memory that must
// fail as the files would.
[[noreturn]] void ThrowLoadFailure(const std::string& path, int error);
[[noreturn]] void ThrowSaveFailure(const std::string& path, int error);

// The field split of a code page 932 line made on its bytes. The field
// separators (comma, quote, the blanks U+0001 to U+0020) are single bytes below
// 0x40, which never stand inside a double-byte character, so each field's
// bytes decode to the field that the split of the decoded line gives. A field
// that is one run of the line is a view of it: valid while the line is.
class AnsiFieldList {
  public:
    int Count() const noexcept { return count_; }
    // Throws EStringListError when index is not in [0, Count), as
    // TStringList::Strings does.
    std::string_view Strings(int index) const;
    // As TStringList::SetCommaText, on bytes.
    void SetCommaText(std::string_view line, int maxFields = INT_MAX);
    // Replaces the fields by the code page 932 forms of a list's items.
    void AssignEncoded(const TStringList& fields);

  private:
    struct Field {
        std::string_view bytes;  // no data yet: nothing appended
        bool copied = false;     // the field is copies_[index]
    };

    // The split of a line in the plain form of Japan Post's lists; false for
    // any other line, which the full split then cuts.
    bool SetPlainCommaText(std::string_view line, int maxFields);
    // Appends a run of the line to field `index`, which holds more than one.
    void AppendCopied(int index, const char* p, std::size_t n);
    std::string& Copy(int index);

    std::vector<Field> fields_;
    std::vector<std::string> copies_;
    int count_ = 0;
};
