#include "StringList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "AnsiString.h"
#include "Exceptions.h"

namespace {

constexpr char16_t kQuote = u'"';
constexpr char16_t kComma = u',';

bool IsBlank(char16_t c) {
    return c >= 0x01 && c <= 0x20;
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

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Reads a whole regular file; returns 0 or the errno that stopped it.
int ReadWholeFile(const std::string& path, std::string& bytes) {
    // Non-blocking, so that a named pipe in the file's place cannot hang us.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        return errno;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        return errno;
    }
    if (S_ISDIR(st.st_mode)) {
        return EISDIR;
    }
    if (!S_ISREG(st.st_mode)) {
        return EINVAL;
    }
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    for (;;) {
        if (done == bytes.size()) {
            bytes.resize(bytes.size() + 4096);  // the file may have grown meanwhile
        }
        const ssize_t got = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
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

// Where the line starting at `pos` ends: at the next CR or LF, or the end.
template <class Char>
std::size_t LineEnd(const Char* text, std::size_t n, std::size_t pos) {
    while (pos < n) {
        const Char c = text[pos];
        if (c <= Char('\r') && (c == Char('\r') || c == Char('\n'))) {
            break;
        }
        ++pos;
    }
    return pos;
}

// Steps over one line break: one CR if there is one, then one LF if there is one.
template <class Char>
std::size_t SkipLineBreak(const Char* text, std::size_t n, std::size_t pos) {
    if (pos < n && text[pos] == Char('\r')) {
        ++pos;
    }
    if (pos < n && text[pos] == Char('\n')) {
        ++pos;
    }
    return pos;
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

}  // namespace

const std::u16string& TStringList::Strings(int index) const {
    if (index < 0 || index >= count_) {
        throw EStringListError(u"リストのインデックスが範囲を超えています（" +
                               Utf8ToWide(std::to_string(index)) + u"）");
    }
    return items_[static_cast<std::size_t>(index)];
}

void TStringList::SetStrings(int index, std::u16string_view value) {
    Strings(index);  // same range check as reading
    items_[static_cast<std::size_t>(index)].assign(value);
}

void TStringList::Add(std::u16string_view value) {
    NextSlot().assign(value);
}

void TStringList::SetCommaText(std::u16string_view line, int maxFields) {
    Clear();
    const std::size_t n = line.size();
    std::size_t pos = 0;
    auto skipBlanks = [&] {
        while (pos < n && IsBlank(line[pos])) {
            ++pos;
        }
    };
    skipBlanks();
    while (pos < n && count_ < maxFields) {
        std::u16string& field = NextSlot();
        if (line[pos] == kQuote) {
            ++pos;
            while (pos < n) {
                if (line[pos] != kQuote) {
                    // Copy the run up to the next quote in one go.
                    std::size_t next = pos + 1;
                    while (next < n && line[next] != kQuote) {
                        ++next;
                    }
                    field.append(line.data() + pos, next - pos);
                    pos = next;
                } else if (pos + 1 < n && line[pos + 1] == kQuote) {
                    field.push_back(kQuote);
                    pos += 2;
                } else {
                    ++pos;  // the closing quote
                    break;
                }
            }
        } else {
            const std::size_t start = pos;
            while (pos < n && !IsBlank(line[pos]) && line[pos] != kComma) {
                ++pos;
            }
            field.assign(line.data() + start, pos - start);
        }
        skipBlanks();
        if (pos < n && line[pos] == kComma) {
            if (pos == n - 1 && count_ < maxFields) {
                NextSlot();  // a comma at the very end leaves one empty field
            }
            ++pos;
            skipBlanks();
        }
    }
}

void TStringList::SetText(std::u16string_view text) {
    Clear();
    const std::size_t n = text.size();
    for (std::size_t pos = 0; pos < n;) {
        const std::size_t end = LineEnd(text.data(), n, pos);
        NextSlot().assign(text.substr(pos, end - pos));
        pos = SkipLineBreak(text.data(), n, end);
    }
}

void TStringList::SetAnsiText(std::string_view bytes) {
    // CR and LF bytes never occur inside a double-byte character of code page
    // 932, so lines can be cut on the bytes and decoded one by one. Line feeds
    // are found with memchr; a line is then searched for a lone CR.
    Clear();
    const char* text = bytes.data();
    const std::size_t n = bytes.size();
    for (std::size_t pos = 0; pos < n;) {
        const void* lf = std::memchr(text + pos, '\n', n - pos);
        std::size_t end = lf != nullptr ? static_cast<const char*>(lf) - text : n;
        if (const void* cr = std::memchr(text + pos, '\r', end - pos); cr != nullptr) {
            end = static_cast<const char*>(cr) - text;
        }
        AnsiToWideInto(bytes.substr(pos, end - pos), NextSlot());
        pos = SkipLineBreak(text, n, end);
    }
}

std::string TStringList::AnsiBytes() const {
    std::string bytes;
    for (int i = 0; i < count_; ++i) {
        AppendWideAsAnsi(items_[static_cast<std::size_t>(i)], bytes);
        bytes += "\r\n";
    }
    return bytes;
}

std::u16string TStringList::Text() const {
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

void TStringList::LoadFromFile(std::u16string_view fileName) {
    std::string path;
    if (!ToFileSystemName(fileName, path)) {
        ThrowOpenError(fileName, u"ファイル名に使えない文字があります");
    }
    std::string bytes;
    if (const int error = ReadWholeFile(path, bytes); error != 0) {
        ThrowOpenError(fileName,
                       error == EINVAL ? u"通常のファイルではありません" : SystemError(error));
    }
    std::size_t markLength = 0;
    const TextEncoding encoding = EncodingByMark(bytes, markLength);
    const std::string_view text = std::string_view(bytes).substr(markLength);
    switch (encoding) {
        case TextEncoding::Ansi:
            SetAnsiText(text);
            break;
        case TextEncoding::Utf8:
            SetText(Utf8ToWide(text));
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
    // O_NOFOLLOW: a link planted in the file's place is refused, not written through.
    FileDescriptor fd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (fd.get() < 0) {
        ThrowCreateError(fileName, SystemError(errno));
    }
    const std::string bytes = encoding_.value_or(TextEncoding::Ansi) == TextEncoding::Ansi
                                  ? AnsiBytes()
                                  : EncodeFileText(Text(), *encoding_);
    if (const int error = WriteAll(fd.get(), bytes); error != 0) {
        ThrowCreateError(fileName, SystemError(error));
    }
}
