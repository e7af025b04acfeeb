#include "StringList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "AnsiString.h"
#include "Exceptions.h"
#include "FileDescriptor.h"

namespace {

// Files are read this much at a time where they are read through rather than
// kept: a small buffer that stays in the cache costs far less than fresh
// memory for the whole file. (The fuzz build reads in far smaller pieces.)
#ifndef NUPIKA_READ_CHUNK
#define NUPIKA_READ_CHUNK (64 * 1024)
#endif
constexpr std::size_t kReadChunk = NUPIKA_READ_CHUNK;

template <class Char>
bool IsBlank(Char c) {
    const auto unit = static_cast<std::make_unsigned_t<Char>>(c);
    return unit >= 0x01 && unit <= 0x20;
}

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

[[noreturn]] void ThrowCreateError(std::u16string_view fileName, std::u16string_view reason) {
    throw EFCreateError(u"ファイル「" + std::u16string(fileName) + u"」を作成できません（" +
                        std::u16string(reason) +
                        u"）。フォルダーがあり、書き込みできることを確かめてください");
}

[[noreturn]] void ThrowListIndexError(int index) {
    throw EStringListError(u"リストのインデックスが範囲を超えています（" +
                           Utf8ToWide(std::to_string(index)) + u"）");
}

// Opens a regular file for reading; returns 0 or the errno that stopped it
// (EINVAL for anything but a regular file or a folder).
int OpenRegularFile(const std::string& path, FileDescriptor& fd) {
    // Non-blocking, so that a named pipe in the file's place cannot hang us.
    FileDescriptor opened(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (opened.get() < 0) {
        return errno;
    }
    struct stat st {};
    if (::fstat(opened.get(), &st) != 0) {
        return errno;
    }
    if (S_ISDIR(st.st_mode)) {
        return EISDIR;
    }
    if (!S_ISREG(st.st_mode)) {
        return EINVAL;
    }
    fd.reset(opened.release());
    return 0;
}

// A buffer for reading into, left as it is allocated: zeroing what the read
// overwrites at once would only cost time.
class ReadBuffer {
  public:
    explicit ReadBuffer(std::size_t size) : bytes_(new char[size]), size_(size) {}
    char* data() { return bytes_.get(); }
    std::size_t size() const { return size_; }
    // Makes it `size` long, keeping its first `kept` bytes.
    void Resize(std::size_t size, std::size_t kept) {
        std::unique_ptr<char[]> bytes(new char[size]);
        std::memcpy(bytes.get(), bytes_.get(), kept);
        bytes_ = std::move(bytes);
        size_ = size;
    }

  private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_;
};

// Reads up to `length` bytes at `offset`; returns the count (0 at the end) or -1.
ssize_t ReadAt(int fd, char* into, std::size_t length, std::size_t offset) {
    for (;;) {
        const ssize_t got = ::pread(fd, into, length, static_cast<off_t>(offset));
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

// Reads a whole file from its start; returns 0 or the errno that stopped it.
int ReadWholeFile(int fd, std::string& bytes) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return errno;
    }
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    for (;;) {
        if (done == bytes.size()) {
            bytes.resize(bytes.size() + 4096);  // the file may have grown meanwhile
        }
        const ssize_t got = ReadAt(fd, bytes.data() + done, bytes.size() - done, done);
        if (got < 0) {
            return errno;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return 0;
}

// Reads a whole file from its start without keeping it, to learn that it can
// be read and how long it is, and, given a check, whether it is UTF-8 beyond
// ASCII; returns 0 or the errno that stopped it.
int ReadThrough(int fd, std::size_t& size, Utf8Check* utf8) {
    ReadBuffer buffer(kReadChunk);
    size = 0;
    for (;;) {
        const ssize_t got = ReadAt(fd, buffer.data(), buffer.size(), size);
        if (got < 0) {
            return errno;
        }
        if (got == 0) {
            return 0;
        }
        if (utf8 != nullptr && !utf8->Failed()) {
            utf8->Feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        }
        size += static_cast<std::size_t>(got);
    }
}

// Reads the first `size` bytes of a UTF-8 file into `ansi`, converted to code
// page 932; returns 0 or the errno that stopped it.
int ReadConvertingUtf8(int fd, std::size_t size, std::string& ansi) {
    ReadBuffer buffer(kReadChunk);
    Utf8ToAnsi converter;
    ansi.clear();
    ansi.reserve(size);  // no character takes more bytes in code page 932
    for (std::size_t offset = 0; offset < size;) {
        const ssize_t got =
            ReadAt(fd, buffer.data(), std::min(buffer.size(), size - offset), offset);
        if (got < 0) {
            return errno;
        }
        if (got == 0) {
            break;  // cut short meanwhile: what was read is the list
        }
        converter.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)), ansi);
        offset += static_cast<std::size_t>(got);
    }
    converter.Finish(ansi);
    return 0;
}

std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian) {
    std::u16string out;
    out.reserve(bytes.size() / 2 + 1);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const unsigned hi = bigEndian ? in[i] : in[i + 1];
        const unsigned lo = bigEndian ? in[i + 1] : in[i];
        out.push_back(static_cast<char16_t>(hi << 8 | lo));
    }
    if (bytes.size() % 2 != 0) {
        out.push_back(u'\uFFFD');  // a lone last byte is no character
    }
    return out;
}

void AppendUtf16(std::string& out, std::u16string_view text, bool bigEndian) {
    for (char16_t c : text) {
        const char hi = static_cast<char>(c >> 8);
        const char lo = static_cast<char>(c & 0xFF);
        out.push_back(bigEndian ? hi : lo);
        out.push_back(bigEndian ? lo : hi);
    }
}

// The encoding a file's byte-order mark names, and the mark's length; a file
// without a mark is code page 932 from its first byte.
TextEncoding EncodingByMark(std::string_view bytes, std::size_t& markLength) {
    auto startsWith = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    const struct {
        std::string_view mark;
        TextEncoding encoding;
    } marks[] = {{"\xEF\xBB\xBF", TextEncoding::Utf8},
                 {"\xFF\xFE", TextEncoding::Utf16LE},
                 {"\xFE\xFF", TextEncoding::Utf16BE}};
    for (const auto& m : marks) {
        if (startsWith(m.mark)) {
            markLength = m.mark.size();
            return m.encoding;
        }
    }
    markLength = 0;
    return TextEncoding::Ansi;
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
        return ReadWholeFile(fd, file.bytes);
    }
    Utf8Check utf8;
    const int error =
        ReadThrough(fd, file.size, unmarked == Unmarked::Utf8OrAnsi ? &utf8 : nullptr);
    if (error != 0 || !utf8.Utf8BeyondAscii()) {
        return error;
    }
    file.encoding = TextEncoding::Utf8;
    file.unmarkedUtf8 = true;
    return ReadConvertingUtf8(fd, file.size, file.bytes);
}

// Where the first CR or LF in [p, end) is, or end.
const char16_t* FindLineBreak(const char16_t* p, const char16_t* end) {
    while (p < end && (*p > u'\r' || (*p != u'\r' && *p != u'\n'))) {
        ++p;
    }
    return p;
}

const char* FindLineBreak(const char* p, const char* end) {
    // memchr is fast, but a search for one of the two that ran on to the end
    // of the text would make a list of the other kind of line end quadratic:
    // both are searched window by window.
    constexpr std::size_t kWindow = 256;
    while (p < end) {
        const std::size_t window = std::min(kWindow, static_cast<std::size_t>(end - p));
        const void* cr = std::memchr(p, '\r', window);
        const std::size_t beforeCr =
            cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - p) : window;
        if (const void* lf = std::memchr(p, '\n', beforeCr); lf != nullptr) {
            return static_cast<const char*>(lf);
        }
        if (cr != nullptr) {
            return static_cast<const char*>(cr);
        }
        p += window;
    }
    return end;
}

// The line split: calls visit with each line of the text, and returns how much
// of the text it used. A line runs to the next CR or LF; one CR, then one LF,
// end it. When `more` says that the text goes on, a last line without its
// line break, or one ending in CR that an LF may follow, is left unused.
template <class Char, class Visit>
std::size_t VisitLines(std::basic_string_view<Char> text, bool more, Visit&& visit) {
    const Char* const begin = text.data();
    const Char* const end = begin + text.size();
    const Char* p = begin;
    while (p < end) {
        const Char* lineBreak = FindLineBreak(p, end);
        if (more && (lineBreak == end || (*lineBreak == Char('\r') && lineBreak + 1 == end))) {
            break;
        }
        visit(std::basic_string_view<Char>(p, static_cast<std::size_t>(lineBreak - p)));
        p = lineBreak;
        if (p < end && *p == Char('\r')) {
            ++p;
        }
        if (p < end && *p == Char('\n')) {
            ++p;
        }
    }
    return static_cast<std::size_t>(p - begin);
}

// Passes over the rest of a line that is not held, up to and through its
// line break; returns how much of the text it used. `skipping` stays true
// while the line runs on past the text. As in VisitLines, a CR last in a text
// that goes on is left unused: an LF may follow it.
std::size_t SkipLineRest(std::string_view text, bool more, bool& skipping) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = FindLineBreak(begin, end);
    if (p == end) {
        return text.size();
    }
    if (*p == '\r' && p + 1 == end && more) {
        return static_cast<std::size_t>(p - begin);
    }
    if (*p == '\r') {
        ++p;
    }
    if (p < end && *p == '\n') {
        ++p;
    }
    skipping = false;
    return static_cast<std::size_t>(p - begin);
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

// The next double quote in [p, end), or end.
const char16_t* FindQuote(const char16_t* p, const char16_t* end) {
    while (p < end && *p != u'"') {
        ++p;
    }
    return p;
}

// Where a plain field starting at p ends: at the next blank or comma, or end.
const char16_t* FindPlainEnd(const char16_t* p, const char16_t* end) {
    while (p < end && !IsBlank(*p) && *p != u',') {
        ++p;
    }
    return p;
}

// The byte forms of the two above look at eight bytes at a time: a mask with
// the high bit of every byte below `limit` (at most 0x80) set, exact up to
// its lowest set bit, which is all that is used of it.
constexpr std::uint64_t kEightOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kEightHighs = 0x8080808080808080ULL;

std::uint64_t BytesBelow(std::uint64_t word, std::uint64_t limit) {
    return (word - kEightOnes * limit) & ~word & kEightHighs;
}
std::uint64_t BytesEqual(std::uint64_t word, char byte) {
    return BytesBelow(word ^ (kEightOnes * static_cast<unsigned char>(byte)), 1);
}
// Index of the first byte that a non-zero mask marks.
std::size_t FirstMarked(std::uint64_t mask) {
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
    } else {
        return static_cast<std::size_t>(std::countl_zero(mask)) / 8;
    }
}

const char* FindQuote(const char* p, const char* end) {
    for (std::uint64_t word; end - p >= 8; p += 8) {
        std::memcpy(&word, p, 8);
        if (const std::uint64_t quotes = BytesEqual(word, '"'); quotes != 0) {
            return p + FirstMarked(quotes);
        }
    }
    while (p < end && *p != '"') {
        ++p;
    }
    return p;
}

const char* FindPlainEnd(const char* p, const char* end) {
    for (std::uint64_t word; end - p >= 8;) {
        std::memcpy(&word, p, 8);
        // Blanks are the bytes 0x01 to 0x20: a NUL is marked too, and passed.
        const std::uint64_t marked = BytesBelow(word, 0x21) | BytesEqual(word, ',');
        if (marked == 0) {
            p += 8;
            continue;
        }
        p += FirstMarked(marked);
        if (*p != '\0') {
            return p;
        }
        ++p;
    }
    while (p < end && !IsBlank(*p) && *p != ',') {
        ++p;
    }
    return p;
}

// The field split of `line`. The sink gets Begin() for each field and then
// Append(p, n) for each run of the line that the field holds, in order: a
// plain field is one run; a quoted field is the runs between its quotes, a
// doubled quote inside it being the run of its first quote. The split stops
// once sink.Count() reaches maxFields.
template <class Char, class Sink>
void SplitFields(std::basic_string_view<Char> line, int maxFields, Sink& sink) {
    constexpr Char kQuote = Char('"');
    constexpr Char kComma = Char(',');
    const Char* const text = line.data();
    const std::size_t n = line.size();
    std::size_t pos = 0;
    auto skipBlanks = [&] {
        while (pos < n && IsBlank(text[pos])) {
            ++pos;
        }
    };
    skipBlanks();
    while (pos < n && sink.Count() < maxFields) {
        sink.Begin();
        if (text[pos] == kQuote) {
            ++pos;
            while (pos < n) {
                // The run up to the next quote in one go.
                const auto next = static_cast<std::size_t>(FindQuote(text + pos, text + n) - text);
                sink.Append(text + pos, next - pos);
                pos = next;
                if (pos + 1 < n && text[pos + 1] == kQuote) {
                    sink.Append(text + pos, 1);
                    pos += 2;
                } else if (pos < n) {
                    ++pos;  // the closing quote
                    break;
                }
            }
        } else {
            const std::size_t start = pos;
            pos = static_cast<std::size_t>(FindPlainEnd(text + pos, text + n) - text);
            sink.Append(text + start, pos - start);
        }
        skipBlanks();
        if (pos < n && text[pos] == kComma) {
            if (pos == n - 1 && sink.Count() < maxFields) {
                sink.Begin();  // a comma at the very end leaves one empty field
            }
            ++pos;
            skipBlanks();
        }
    }
}

std::string EncodeFileText(std::u16string_view text, TextEncoding encoding) {
    std::string out;
    switch (encoding) {
        case TextEncoding::Ansi:
            return WideToAnsi(text);
        case TextEncoding::Utf8:
            return "\xEF\xBB\xBF" + WideToUtf8(text);
        case TextEncoding::Utf16LE:
            out = "\xFF\xFE";
            AppendUtf16(out, text, false);
            return out;
        case TextEncoding::Utf16BE:
            out = "\xFE\xFF";
            AppendUtf16(out, text, true);
            return out;
    }
    return out;
}

// Writes all bytes; returns 0 or the errno that stopped it.
int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0) {
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return 0;
}

// Whether the file at `path` could be opened for writing as it stands, without
// creating or truncating it: 0 when it could or does not exist, else the errno
// that opening it would meet. O_NOFOLLOW refuses a link planted in its place.
int CheckWritable(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return errno == ENOENT ? 0 : errno;
    }
    ::close(fd);
    return 0;
}

// Creates a new file beside `path` under a name of its own, never one a
// prefecture file can have (those end in ".dat"); returns its descriptor or -1.
int CreateTemporaryBeside(const std::string& path, std::string& temporary) {
    static unsigned serial = 0;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder + "/.tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
        const int fd =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Writes the bytes as the file at `path` by way of a new file renamed over it
// once whole; returns 0 or the errno that stopped it, leaving no new file.
int WriteByRenaming(const std::string& path, std::string_view bytes) {
    if (const int error = CheckWritable(path); error != 0) {
        return error;
    }
    std::string temporary;
    const int fd = CreateTemporaryBeside(path, temporary);
    if (fd < 0) {
        return errno;
    }
    int error = WriteAll(fd, bytes);
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
    }
    return error;
}

}  // namespace

// A code page 932 file kept open for its list: the list reads it again, up to
// the length the load read, whenever it needs its lines. A UTF-8 file that the
// load converted is held here as its code page 932 bytes instead.
struct TStringList::OpenFile {
    OpenFile(int fd, std::u16string name, std::size_t size)
        : fd(fd), name(std::move(name)), size(size) {}
    explicit OpenFile(std::string converted) : converted(std::move(converted)) {}
    ~OpenFile() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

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
            VisitLines(std::string_view(converted), false, visitHeld);
            return;
        }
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
    std::string converted;
};

void TStringList::ThrowIndexError(int index) {
    ThrowListIndexError(index);
}

void TStringList::SetStrings(int index, std::u16string_view value) {
    Strings(index);  // same range check as reading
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
    LoadFromPath(path, fileName, unmarked);
}

void TStringList::LoadFromFile(const std::string& path, Unmarked unmarked) {
    if (path.find('\0') != std::string::npos) {
        ThrowOpenError(Utf8ToWide(path), u"ファイル名に使えない文字があります");
    }
    LoadFromPath(path, Utf8ToWide(path), unmarked);
}

void TStringList::LoadFromPath(const std::string& path, std::u16string_view fileName,
                               Unmarked unmarked) {
    FileDescriptor fd(-1);
    LoadedFile file;
    int error = OpenRegularFile(path, fd);
    if (error == 0) {
        error = ReadForLoad(fd.get(), unmarked, file);
    }
    if (error != 0) {
        ThrowOpenError(fileName,
                       error == EINVAL ? u"通常のファイルではありません" : SystemError(error));
    }
    const TextEncoding encoding = file.encoding;
    const std::string_view text =
        std::string_view(file.bytes).substr(std::min(file.markLength, file.bytes.size()));
    switch (encoding) {
        case TextEncoding::Ansi:
            ClearToWide();
            file_ =
                std::make_shared<const OpenFile>(fd.release(), std::u16string(fileName), file.size);
            form_ = Form::File;
            break;
        case TextEncoding::Utf8:
            if (file.unmarkedUtf8) {
                // Walked as code page 932 bytes, as a list in that code page is.
                ClearToWide();
                file_ = std::make_shared<const OpenFile>(std::move(file.bytes));
                form_ = Form::File;
            } else {
                SetText(Utf8ToWide(text));
            }
            break;
        case TextEncoding::Utf16LE:
        case TextEncoding::Utf16BE:
            SetText(DecodeUtf16(text, encoding == TextEncoding::Utf16BE));
            break;
    }
    encoding_ = encoding;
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

void TStringList::SaveToPath(const std::string& path, std::u16string_view fileName) const {
    const TextEncoding encoding = encoding_.value_or(TextEncoding::Ansi);
    // A list filled with TryAddAnsi holds its code page 932 file already.
    std::string encoded;
    std::string_view bytes = bytes_;
    if (form_ != Form::Ansi || encoding != TextEncoding::Ansi) {
        encoded = encoding == TextEncoding::Ansi ? AnsiBytes() : EncodeFileText(Text(), encoding);
        bytes = encoded;
    }
    if (const int error = WriteByRenaming(path, bytes); error != 0) {
        ThrowCreateError(fileName, SystemError(error));
    }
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
