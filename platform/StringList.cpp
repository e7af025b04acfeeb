#include "StringList.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "AnsiString.h"
#include "Exceptions.h"
#include "FileDescriptor.h"
#include "PosixFile.h"
#include "TextSplit.h"

using text_split::FindLineBreak;
using text_split::FindPlainEnd;
using text_split::FindQuote;
using text_split::IsBlank;
using text_split::SkipLineRest;
using text_split::SplitFields;
using text_split::VisitLines;

namespace {

std::u16string SystemError(int error) {
    return Utf8ToWide(std::strerror(error));
}

// File names reach the file system as UTF-8; one holding NUL cannot.
bool ToFileSystemName(std::u16string_view fileName, std::string& out) {
    if (fileName.find(u'\0') != std::u16string_view::npos) {
        return false;
    }
    out = WideToUtf8(fileName);
    return true;
}

[[noreturn]] void ThrowOpenError(std::u16string_view fileName, std::u16string_view reason) {
    throw EFOpenError(u"ファイル「" + std::u16string(fileName) + u"」を開けません（" +
                      std::u16string(reason) +
                      u"）。ファイルがあり、読み取りできることを確かめてください");
}

// The load's failure for an errno, worded for the user.
[[noreturn]] void ThrowLoadError(std::u16string_view fileName, int error) {
    if (error == EFBIG || error == ENOMEM) {
        throw EFOpenError(u"ファイル「" + std::u16string(fileName) +
                          u"」は大きすぎて読み込めません（" +
                          Utf8ToWide(std::to_string(kLargestLoadedFile >> 20)) +
                          u" MiB を超えています）。日本郵便のデータと入れ替えてください");
    }
    ThrowOpenError(fileName,
                   error == EINVAL ? u"通常のファイルではありません" : SystemError(error));
}

// A walk after the load found the file no longer as the load read it: its
// lines would be a mix of two files.
[[noreturn]] void ThrowChangedError(std::u16string_view fileName) {
    throw EFOpenError(u"ファイル「" + std::u16string(fileName) +
                      u"」が、読み込んだあとで書き換えられました。もう一度起動してください");
}

[[noreturn]] void ThrowCreateError(std::u16string_view fileName, std::u16string_view reason) {
    throw EFCreateError(u"ファイル「" + std::u16string(fileName) + u"」を作成できません（" +
                        std::u16string(reason) +
                        u"）。フォルダーがあり、書き込みできることを確かめてください");
}

[[noreturn]] void ThrowListIndexError(int index) {
    throw EStringListError(u"リストのインデックスが範囲を超えています（" +
                           Utf8ToWide(std::to_string(index)) + u"）");
}

// Reads the first `size` bytes of a UTF-8 file into `ansi`, converted to code
// page 932; returns 0 or the errno that stopped it. A file cut short meanwhile
// gives what was read.
int ReadConvertingUtf8(int fd, std::size_t size, std::string& ansi) {
    Utf8ToAnsi converter;
    ansi.clear();
    ansi.reserve(size);  // no character takes more bytes in code page 932
    std::size_t read = 0;
    const int error =
        ReadInChunks(fd, size, read, [&](std::string_view chunk) { converter.Feed(chunk, ansi); });
    if (error == 0) {
        converter.Finish(ansi);
    }
    return error;
}

// What the load has of a file: its encoding (by its byte-order mark, else as
// the load was told), and its bytes, unless it is a code page 932 file read
// again whenever its lines are needed.
struct LoadedFile {
    TextEncoding encoding = TextEncoding::Ansi;
    std::size_t markLength = 0;
    std::size_t size = 0;  // of a code page 932 file
    std::string bytes;     // of a file with a mark, or a UTF-8 one converted
    bool unmarkedUtf8 = false;
};

// Reads an open file for the load. A code page 932 file is read through once,
// so that one that cannot be read fails now, but only its length is kept. A
// UTF-8 file without a mark, where the load looks for one, is kept converted
// to code page 932. Returns 0 or the errno that stopped it.
int ReadForLoad(int fd, Unmarked unmarked, LoadedFile& file) {
    char head[3];
    const ssize_t headLength = ReadAt(fd, head, sizeof head, 0);
    if (headLength < 0) {
        return errno;
    }
    file.encoding = EncodingByMark(std::string_view(head, static_cast<std::size_t>(headLength)),
                                   file.markLength);
    if (file.encoding != TextEncoding::Ansi) {
        return ReadWholeFile(fd, file.bytes, kLargestLoadedFile);
    }
    // Read through once, so that a file that cannot be read fails now.
    Utf8Check utf8;
    std::function<void(std::string_view)> check;
    if (unmarked == Unmarked::Utf8OrAnsi) {
        check = [&utf8](std::string_view chunk) {
            if (!utf8.Failed()) {
                utf8.Feed(chunk);
            }
        };
    }
    // One byte past the largest file tells a file that grew beyond it.
    const int error = ReadInChunks(fd, kLargestLoadedFile + 1, file.size, check);
    if (error == 0 && file.size > kLargestLoadedFile) {
        return EFBIG;
    }
    if (error != 0 || !utf8.Utf8BeyondAscii()) {
        return error;
    }
    file.encoding = TextEncoding::Utf8;
    file.unmarkedUtf8 = true;
    return ReadConvertingUtf8(fd, file.size, file.bytes);
}

// The characters that a line of code page 932 bytes decodes to, one UTF-16
// unit each.
std::size_t DecodedLength(std::string_view line) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < line.size(); i += AnsiCharacterLength(line, i)) {
        ++characters;
    }
    return characters;
}

}  // namespace

// A code page 932 file kept open for its list: the list reads it again, up to
// the length the load read, whenever it needs its lines, and fails should the
// file have changed since the load. Or such bytes held in memory: a file read
// whole, a UTF-8 file that the load converted.
struct TStringList::OpenFile {
    OpenFile(int fd, std::u16string name, std::size_t size, const struct stat& loaded)
        : fd(fd), name(std::move(name)), size(size), loaded(loaded) {}
    // Bytes that `keep` keeps alive.
    OpenFile(std::shared_ptr<const void> keep, std::string_view text)
        : keep(std::move(keep)), text(text) {}
    ~OpenFile() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    void CheckUnchanged() const {
        if (!SameFileAsBefore(fd, loaded)) {
            ThrowChangedError(name);
        }
    }

    // Calls visit with each line, reading the file a chunk at a time; a line
    // that decodes to more than `longest` characters gets tooLong() instead,
    // and is held no further than it takes to know.
    template <class Visit, class TooLong>
    void VisitFileLines(Visit&& visit, std::size_t longest, TooLong&& tooLong) const {
        auto visitHeld = [&](std::string_view line) {
            if (line.size() > longest && DecodedLength(line) > longest) {
                tooLong();
            } else {
                visit(line);
            }
        };
        if (fd < 0) {
            VisitLines(text, false, visitHeld);
            return;
        }
        // Every walk reads what the load read, or fails: before it starts
        // and once it has read through, the file is as the load found it.
        CheckUnchanged();
        ReadBuffer buffer(std::min(kReadChunk, std::max<std::size_t>(size, 1)));
        std::size_t filled = 0;
        std::size_t offset = 0;
        bool skipping = false;  // the rest of a line too long to hold
        for (;;) {
            if (filled == buffer.size()) {  // one line fills it all
                buffer.Resize(buffer.size() * 2, filled);
            }
            const std::size_t wanted = std::min(buffer.size() - filled, size - offset);
            const ssize_t got =
                wanted == 0 ? 0 : ReadAt(fd, buffer.data() + filled, wanted, offset);
            if (got < 0) {
                ThrowOpenError(name, SystemError(errno));
            }
            offset += static_cast<std::size_t>(got);
            filled += static_cast<std::size_t>(got);
            const bool more = got > 0 && offset < size;
            const std::string_view held(buffer.data(), filled);
            std::size_t used = skipping ? SkipLineRest(held, more, skipping) : 0;
            if (!skipping) {
                used += VisitLines(held.substr(used), more, visitHeld);
            }
            if (!more) {
                CheckUnchanged();
                return;
            }
            // What is left is a line still going on, maybe with its CR last.
            // Once it holds more than twice `longest` bytes besides that CR,
            // it decodes to more than `longest` characters whatever follows.
            const std::size_t left = filled - used;
            if (!skipping && left > 1 && (left - 1) / 2 > longest) {
                tooLong();
                skipping = true;
                used = buffer.data()[filled - 1] == '\r' ? filled - 1 : filled;
            }
            std::memmove(buffer.data(), buffer.data() + used, filled - used);
            filled -= used;
        }
    }

    int fd = -1;
    std::u16string name;
    std::size_t size = 0;
    struct stat loaded {};
    std::shared_ptr<const void> keep;
    std::string_view text;
};

void TStringList::ThrowIndexError(int index) {
    ThrowListIndexError(index);
}

void TStringList::SetStrings(int index, std::u16string_view value) {
    Strings(index);  // the same range check as reading; the list is decoded
    items_[static_cast<std::size_t>(index)].assign(value);
}

void TStringList::Add(std::u16string_view value) {
    if (form_ == Form::Ansi) {
        const std::size_t before = bytes_.size();
        AppendWideAsAnsi(value, bytes_);
        const char* const end = bytes_.data() + bytes_.size();
        if (FindLineBreak(bytes_.data() + before, end) == end) {
            bytes_ += "\r\n";
            added_.emplace_back(count_++, value);
            return;
        }
        bytes_.resize(before);  // a line break would make two lines of one item
    }
    Decode();
    NextSlot().assign(value);
}

bool TStringList::TryAddAnsi(std::string_view bytes) {
    const bool keepsBytes = form_ == Form::Ansi || (form_ == Form::Wide && count_ == 0);
    const char* const end = bytes.data() + bytes.size();
    if (!keepsBytes || FindLineBreak(bytes.data(), end) != end || !RoundTripsUnchanged(bytes)) {
        return false;
    }
    form_ = Form::Ansi;
    bytes_ += bytes;
    bytes_ += "\r\n";
    ++count_;
    return true;
}

void TStringList::Clear() noexcept {
    if (form_ == Form::Ansi) {
        bytes_.clear();  // keeps its storage for the next fill
        added_.clear();
        count_ = 0;
        return;
    }
    ClearToWide();
}

void TStringList::ClearToWide() const noexcept {
    form_ = Form::Wide;
    count_ = 0;
    file_.reset();
    bytes_.clear();
    added_.clear();
}

void TStringList::Decode() const {
    if (form_ == Form::File) {
        const std::shared_ptr<const OpenFile> file = file_;
        ClearToWide();
        try {
            file->VisitFileLines([&](std::string_view line) { AnsiToWideInto(line, NextSlot()); },
                                 SIZE_MAX, [] {});
        } catch (...) {
            ClearToWide();
            form_ = Form::File;
            file_ = file;
            throw;
        }
    } else if (form_ == Form::Ansi) {
        std::string bytes = std::move(bytes_);
        auto added = std::move(added_);
        ClearToWide();
        std::size_t next = 0;
        VisitLines(std::string_view(bytes), false, [&](std::string_view line) {
            const int index = count_;
            std::u16string& slot = NextSlot();
            if (next < added.size() && added[next].first == index) {
                slot = std::move(added[next++].second);
            } else {
                AnsiToWideInto(line, slot);
            }
        });
    }
}

void TStringList::SetCommaText(std::u16string_view line, int maxFields) {
    ClearToWide();
    struct Sink {
        const TStringList& list;
        std::u16string* field = nullptr;
        int Count() const { return list.count_; }
        void Begin() { field = &list.NextSlot(); }
        void Append(const char16_t* p, std::size_t n) { field->append(p, n); }
    } sink{*this};
    SplitFields(line, maxFields, sink);
}

void TStringList::SetText(std::u16string_view text) {
    ClearToWide();
    VisitLines(text, false, [this](std::u16string_view line) { NextSlot().assign(line); });
}

std::string TStringList::AnsiBytes() const {
    Decode();
    std::string bytes;
    for (int i = 0; i < count_; ++i) {
        AppendWideAsAnsi(items_[static_cast<std::size_t>(i)], bytes);
        bytes += "\r\n";
    }
    return bytes;
}

std::u16string TStringList::Text() const {
    Decode();
    std::size_t size = 0;
    for (int i = 0; i < count_; ++i) {
        size += items_[static_cast<std::size_t>(i)].size() + 2;
    }
    std::u16string text;
    text.reserve(size);
    for (int i = 0; i < count_; ++i) {
        text += items_[static_cast<std::size_t>(i)];
        text += u"\r\n";
    }
    return text;
}

void TStringList::LoadFromFile(std::u16string_view fileName, Unmarked unmarked) {
    std::string path;
    if (!ToFileSystemName(fileName, path)) {
        ThrowOpenError(fileName, u"ファイル名に使えない文字があります");
    }
    LoadFromPath(path, fileName, unmarked, false);
}

void TStringList::LoadFromFile(const std::string& path, Unmarked unmarked) {
    if (path.find('\0') != std::string::npos) {
        ThrowOpenError(Utf8ToWide(path), u"ファイル名に使えない文字があります");
    }
    LoadFromPath(path, Utf8ToWide(path), unmarked, false);
}

void TStringList::LoadFromPath(const std::string& path, std::u16string_view fileName,
                               Unmarked unmarked, bool whole) {
    FileDescriptor fd(-1);
    struct stat st {};
    LoadedFile file;
    std::shared_ptr<HeldBytes> held;
    int error = OpenRegularFile(path, fd, &st);
    if (error == 0 && static_cast<std::uintmax_t>(st.st_size) > kLargestLoadedFile) {
        error = EFBIG;
    }
    try {
        if (error == 0) {
            if (whole) {
                held = std::make_shared<HeldBytes>();
                error = ReadWholeFile(fd.get(), *held, kLargestLoadedFile);
            } else {
                error = ReadForLoad(fd.get(), unmarked, file);
            }
        }
    } catch (const std::bad_alloc&) {
        error = ENOMEM;  // a size that the file gave, too large to hold
    }
    if (error != 0) {
        ThrowLoadError(fileName, error);
    }
    if (whole) {
        const std::string_view text = held->View();
        LoadHeld(std::move(held), text, unmarked);
        return;
    }
    const TextEncoding encoding = file.encoding;
    if (encoding == TextEncoding::Ansi) {
        ClearToWide();
        file_ =
            std::make_shared<const OpenFile>(fd.release(), std::u16string(fileName), file.size, st);
        form_ = Form::File;
    } else if (file.unmarkedUtf8) {
        // Walked as code page 932 bytes, as a list in that code page is.
        ClearToWide();
        auto converted = std::make_shared<const std::string>(std::move(file.bytes));
        const std::string_view text = *converted;
        file_ = std::make_shared<const OpenFile>(std::move(converted), text);
        form_ = Form::File;
    } else {
        SetMarkedText(
            std::string_view(file.bytes).substr(std::min(file.markLength, file.bytes.size())),
            encoding);
    }
    encoding_ = encoding;
}

void TStringList::SetMarkedText(std::string_view text, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8) {
        SetText(Utf8ToWide(text));
    } else {
        SetText(DecodeUtf16(text, encoding == TextEncoding::Utf16BE));
    }
}

void TStringList::LoadHeld(std::shared_ptr<const void> keep, std::string_view bytes,
                           Unmarked unmarked) {
    std::size_t markLength = 0;
    TextEncoding encoding = EncodingByMark(bytes, markLength);
    if (encoding != TextEncoding::Ansi) {
        SetMarkedText(bytes.substr(markLength), encoding);
        encoding_ = encoding;
        return;
    }
    if (unmarked == Unmarked::Utf8OrAnsi) {
        Utf8Check utf8;
        utf8.Feed(bytes);
        if (utf8.Utf8BeyondAscii()) {
            Utf8ToAnsi converter;
            auto ansi = std::make_shared<std::string>();
            converter.Feed(bytes, *ansi);
            converter.Finish(*ansi);
            bytes = *ansi;
            keep = std::move(ansi);
            encoding = TextEncoding::Utf8;
        }
    }
    ClearToWide();
    file_ = std::make_shared<const OpenFile>(std::move(keep), bytes);
    form_ = Form::File;
    encoding_ = encoding;
}

void TStringList::LoadWholeFile(const std::string& path, Unmarked unmarked) {
    if (path.find('\0') != std::string::npos) {
        ThrowOpenError(Utf8ToWide(path), u"ファイル名に使えない文字があります");
    }
    LoadFromPath(path, Utf8ToWide(path), unmarked, true);
}

void TStringList::LoadFromBytes(std::shared_ptr<const void> keep, std::string_view bytes) {
    LoadHeld(std::move(keep), bytes, Unmarked::Ansi);
}

void TStringList::SaveToFile(std::u16string_view fileName) const {
    std::string path;
    if (!ToFileSystemName(fileName, path)) {
        ThrowCreateError(fileName, u"ファイル名に使えない文字があります");
    }
    SaveToPath(path, fileName);
}

void TStringList::SaveToFile(const std::string& path) const {
    if (path.find('\0') != std::string::npos) {
        ThrowCreateError(Utf8ToWide(path), u"ファイル名に使えない文字があります");
    }
    SaveToPath(path, Utf8ToWide(path));
}

std::string_view TStringList::SaveToBytes(std::string& encoded) const {
    const TextEncoding encoding = encoding_.value_or(TextEncoding::Ansi);
    // A list filled with TryAddAnsi holds its code page 932 file already.
    if (form_ == Form::Ansi && encoding == TextEncoding::Ansi) {
        return bytes_;
    }
    encoded = encoding == TextEncoding::Ansi ? AnsiBytes() : EncodeFileText(Text(), encoding);
    return encoded;
}

void TStringList::SaveToPath(const std::string& path, std::u16string_view fileName) const {
    std::string encoded;
    if (const int error = WriteByRenaming(path, SaveToBytes(encoded)); error != 0) {
        ThrowCreateError(fileName, SystemError(error));
    }
}

void ThrowLoadFailure(const std::string& path, int error) {
    ThrowLoadError(Utf8ToWide(path), error);
}

void ThrowSaveFailure(const std::string& path, int error) {
    ThrowCreateError(Utf8ToWide(path), SystemError(error));
}

bool TStringList::ForEachAnsiLine(const std::function<void(std::string_view)>& line,
                                  std::size_t longest, const std::function<void()>& tooLong) const {
    if (form_ != Form::File) {
        return false;
    }
    const std::shared_ptr<const OpenFile> file = file_;  // the callback may change this list
    file->VisitFileLines(line, longest, [&] {
        if (tooLong) {
            tooLong();
        }
    });
    return true;
}

std::string_view AnsiFieldList::Strings(int index) const {
    if (index < 0 || index >= count_) {
        ThrowListIndexError(index);
    }
    const Field& field = fields_[static_cast<std::size_t>(index)];
    return field.copied ? std::string_view(copies_[static_cast<std::size_t>(index)]) : field.bytes;
}

std::string& AnsiFieldList::Copy(int index) {
    if (copies_.size() <= static_cast<std::size_t>(index)) {
        copies_.resize(static_cast<std::size_t>(index) + 1);
    }
    return copies_[static_cast<std::size_t>(index)];
}

void AnsiFieldList::AppendCopied(int index, const char* p, std::size_t n) {
    Field& field = fields_[static_cast<std::size_t>(index)];
    if (!field.copied) {
        Copy(index).assign(field.bytes);
        field.copied = true;
    }
    Copy(index).append(p, n);
}

// The fields of a line as Japan Post writes its lists (each field quoted
// without a quote inside, or plain, with a comma and nothing else between
// them) cut in one pass; false, with the fields left to the full split, for
// any other line.
bool AnsiFieldList::SetPlainCommaText(std::string_view line, int maxFields) {
    const char* p = line.data();
    const char* const end = p + line.size();
    if (p < end && IsBlank(*p)) {
        return false;
    }
    int count = 0;
    while (p < end && count < maxFields) {
        const bool quoted = *p == '"';
        const char* const start = quoted ? p + 1 : p;
        p = quoted ? FindQuote(start, end) : FindPlainEnd(p, end);
        if (quoted && p == end) {
            return false;  // no closing quote
        }
        if (static_cast<std::size_t>(count) == fields_.size()) {
            fields_.emplace_back();
        }
        fields_[static_cast<std::size_t>(count++)] =
            Field{std::string_view(start, static_cast<std::size_t>(p - start)), false};
        if (quoted) {
            ++p;  // the closing quote
        }
        if (p == end) {
            break;
        }
        // A comma, then the start of a further field: a blank, a comma that
        // ends the line or a quote after a closing one is the full split's.
        if (*p != ',' || p + 1 == end || IsBlank(p[1])) {
            return false;
        }
        ++p;
    }
    count_ = count;
    return true;
}

void AnsiFieldList::SetCommaText(std::string_view line, int maxFields) {
    if (SetPlainCommaText(line, maxFields)) {
        return;
    }
    struct Sink {
        AnsiFieldList& list;
        int count = 0;
        Field* field = nullptr;
        int Count() const { return count; }
        void Begin() {
            if (static_cast<std::size_t>(count) == list.fields_.size()) {
                list.fields_.emplace_back();
            }
            field = &list.fields_[static_cast<std::size_t>(count++)];
            *field = Field{};
        }
        void Append(const char* p, std::size_t n) {
            // A field that is one run of the line stays a view of it.
            const char* const start = field->bytes.data();
            if (!field->copied && (start == nullptr || start + field->bytes.size() == p)) {
                field->bytes =
                    std::string_view(start == nullptr ? p : start, field->bytes.size() + n);
            } else {
                list.AppendCopied(count - 1, p, n);
            }
        }
    } sink{*this};
    SplitFields(line, maxFields, sink);
    count_ = sink.count;
}

void AnsiFieldList::AssignEncoded(const TStringList& fields) {
    count_ = fields.Count();
    fields_.resize(std::max(fields_.size(), static_cast<std::size_t>(count_)));
    for (int i = 0; i < count_; ++i) {
        WideToAnsiInto(fields.Strings(i), Copy(i));
        fields_[static_cast<std::size_t>(i)] = Field{{}, true};
    }
}
