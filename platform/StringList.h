#pragma once

#include <climits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Encodings a list can remember from the last file loaded into it.
enum class TextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

// An ordered list of UTF-16 lines with the file and text rules the store
// relies on. Indexes count from 0; duplicates are kept; nothing is sorted.
//
// Clear keeps the strings' storage for the next fill, so a list that is split
// into again and again (one line after another) does not allocate each time.
class TStringList {
  public:
    int Count() const noexcept { return count_; }

    // Throws EStringListError when index is not in [0, Count).
    const std::u16string& Strings(int index) const;
    void SetStrings(int index, std::u16string_view value);

    void Add(std::u16string_view value);
    void Clear() noexcept { count_ = 0; }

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
    // byte-order mark (else code page 932), and replaces the items by its
    // lines. Throws EFOpenError when the file cannot be opened or read; the
    // list is then unchanged.
    void LoadFromFile(std::u16string_view fileName);

    // Text-file save: every item followed by "\r\n", in the encoding of the
    // last load (with its mark) or code page 932. Throws EFCreateError when
    // the file cannot be created or written.
    void SaveToFile(std::u16string_view fileName) const;

    std::optional<TextEncoding> Encoding() const noexcept { return encoding_; }

  private:
    // The next item, emptied, reusing the storage a cleared list left behind.
    std::u16string& NextSlot() {
        if (static_cast<std::size_t>(count_) == items_.size()) {
            items_.emplace_back();
        }
        std::u16string& slot = items_[static_cast<std::size_t>(count_++)];
        slot.clear();
        return slot;
    }
    // Line split of code page 932 bytes, decoding each line as it goes.
    void SetAnsiText(std::string_view bytes);
    // Every item in code page 932, each followed by "\r\n".
    std::string AnsiBytes() const;

    std::vector<std::u16string> items_;
    int count_ = 0;
    std::optional<TextEncoding> encoding_;
};
