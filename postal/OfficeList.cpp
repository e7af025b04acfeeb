#include "OfficeList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <numeric>
#include <string>

#include "platform/Exceptions.h"
#include "platform/TextEncoding.h"
#include "platform/TextSplit.h"
#include "postal/CacheRecords.h"
#include "postal/SearchProgram.h"

namespace {

// Columns of the offices' list that the code lookup uses.
constexpr int kOfficeName = 2;
constexpr int kOfficePrefecture = 3;
constexpr int kOfficeRest = 6;  // block and building, after the town area
constexpr int kOfficeCode = 7;
constexpr int kOfficeFieldsUsed = kOfficeCode + 1;

// The file is read through this much at a time. (The fuzz build reads in far
// smaller pieces.)
#ifndef NUPIKA_READ_CHUNK
#define NUPIKA_READ_CHUNK (64 * 1024)
#endif
constexpr std::size_t kReadChunk = NUPIKA_READ_CHUNK;

std::u16string Number(std::uint64_t n) {
    return Utf8ToWide(std::to_string(n));
}

[[noreturn]] void ThrowLineError(std::uint64_t number, int fields) {
    throw EStringListError(u"JIGYOSYO.CSV の " + Number(number) + u" 行目：項目が " +
                           Number(static_cast<std::uint64_t>(fields)) + u" 個しかありません（" +
                           Number(kOfficeFieldsUsed) +
                           u" 個以上いります）。事業所の個別郵便番号データを日本郵便のものと入れ"
                           u"替えてください");
}

[[noreturn]] void ThrowReadError(const std::string& path, int error) {
    throw EFOpenError(u"ファイル「" + Utf8ToWide(path) + u"」を読めません（" +
                      Utf8ToWide(std::strerror(error)) +
                      u"）。ファイルがあり、読み取りできることを確かめてください");
}

// The code of a line as the field split gives it, for the line as Japan Post
// writes it: fields quoted without doubled quotes or plain without blanks,
// each ended by a comma that a ninth field follows. For any other line false:
// the field split itself decides.
bool PlainCode(std::string_view line, std::string_view& code) {
    const char* p = line.data();
    const char* const end = p + line.size();
    auto blank = [](char c) { return c >= 0x01 && c <= 0x20; };
    for (int field = 0; field < kOfficeFieldsUsed; ++field) {
        if (p == end || blank(*p)) {
            return false;
        }
        const char* start = p;
        const char* stop = nullptr;
        if (*p == '"') {
            start = p + 1;
            stop = static_cast<const char*>(
                std::memchr(start, '"', static_cast<std::size_t>(end - start)));
            if (stop == nullptr) {
                return false;
            }
            p = stop + 1;
        } else {
            while (p < end && *p != ',' && !blank(*p)) {
                ++p;
            }
            stop = p;
        }
        // A comma, then the start of a further field.
        if (p + 1 >= end || *p != ',' || blank(p[1])) {
            return false;
        }
        ++p;
        if (field == kOfficeCode) {
            code = std::string_view(start, static_cast<std::size_t>(stop - start));
        }
    }
    return true;
}

// One line of the offices' list, cut into the fields the lookup reads, each in
// its ANSI form: on its bytes where the fields used round trip unchanged, else
// decoded, split as UTF-16 text and each field encoded again.
class OfficeLineFields {
  public:
    // The line's code in its ANSI form, or false when the line lacks it. Only
    // the fields up to the code are cut, and only the code is checked.
    bool CodeFromAnsi(std::string_view line, std::string_view& code) {
        if (!PlainCode(line, code)) {
            ansi_.SetCommaText(line, kOfficeFieldsUsed);
            if (ansi_.Count() < kOfficeFieldsUsed) {
                return false;
            }
            code = Code();
        }
        if (!RoundTripsUnchanged(code)) {
            FromWide(AnsiToWide(line));
            code = Code();
        }
        return true;
    }

    // The field count of the line last cut.
    int Count() const { return ansi_.Count(); }

    void FromAnsi(std::string_view line) {
        ansi_.SetCommaText(line, kOfficeFieldsUsed);
        for (int used = kOfficeName; used < ansi_.Count(); ++used) {
            if (!RoundTripsUnchanged(ansi_.Strings(used))) {
                FromWide(AnsiToWide(line));
                return;
            }
        }
    }

    void FromWide(std::u16string_view line) {
        wide_.SetCommaText(line, kOfficeFieldsUsed);
        ansi_.AssignEncoded(wide_);
    }

    // EStringListError naming the line when it lacks a field the lookup uses.
    void Check(std::uint64_t number) const {
        if (ansi_.Count() < kOfficeFieldsUsed) {
            ThrowLineError(number, ansi_.Count());
        }
    }

    std::string_view Code() const { return ansi_.Strings(kOfficeCode); }

    // Appends the address, a full-width space and the office's name.
    void AppendLine(AnsiString& out) const {
        static const AnsiString separator = Ansi(u"　");
        for (int field = kOfficePrefecture; field <= kOfficeRest; ++field) {
            out += ansi_.Strings(field);
        }
        out += separator;
        out += ansi_.Strings(kOfficeName);
    }

  private:
    AnsiFieldList ansi_;
    TStringList wide_;
};

}  // namespace

// The code page 932 file, kept open for the lookups, as the national list is.
struct OfficeList::OpenFile {
    OpenFile(int fd, std::string path) : fd(fd), path(std::move(path)) {}
    ~OpenFile() { ::close(fd); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    // Up to `length` bytes at `offset` into `into`; throws EFOpenError.
    std::size_t ReadAt(char* into, std::size_t length, std::uint64_t offset) const {
        for (;;) {
            const ssize_t got = ::pread(fd, into, length, static_cast<off_t>(offset));
            if (got >= 0) {
                return static_cast<std::size_t>(got);
            }
            if (errno != EINTR) {
                ThrowReadError(path, errno);
            }
        }
    }

    // Calls line(bytes, offset) with each line of the file and its offset: a
    // line runs to the next CR or LF, and CR LF, CR and LF each end one.
    template <class Line>
    void VisitLines(Line&& line) const {
        std::string buffer(kReadChunk, '\0');
        std::uint64_t base = 0;  // the file offset of buffer[0]
        std::size_t filled = 0;
        std::size_t pos = 0;
        bool atEnd = false;
        for (;;) {
            const char* const begin = buffer.data() + pos;
            const char* const end = buffer.data() + filled;
            const char* const lineBreak = text_split::FindLineBreak(begin, end);
            const bool needMore = lineBreak == end || (*lineBreak == '\r' && lineBreak + 1 == end);
            if (needMore && !atEnd) {
                // Keep the unfinished line and read on behind it.
                std::memmove(buffer.data(), begin, filled - pos);
                base += pos;
                filled -= pos;
                pos = 0;
                if (filled == buffer.size()) {
                    buffer.resize(buffer.size() * 2);
                }
                const std::size_t got =
                    ReadAt(buffer.data() + filled, buffer.size() - filled, base + filled);
                atEnd = got == 0;
                filled += got;
                continue;
            }
            if (begin == end) {
                return;
            }
            line(std::string_view(begin, static_cast<std::size_t>(lineBreak - begin)), base + pos);
            pos = static_cast<std::size_t>(lineBreak - buffer.data());
            if (pos < filled && buffer[pos] == '\r') {
                ++pos;
            }
            if (pos < filled && buffer[pos] == '\n') {
                ++pos;
            }
        }
    }

    int fd;
    std::string path;  // file-system bytes
};

OfficeList::OfficeList() = default;
OfficeList::~OfficeList() = default;
OfficeList::OfficeList(OfficeList&&) noexcept = default;
OfficeList& OfficeList::operator=(OfficeList&&) noexcept = default;

void OfficeList::Load(const std::string& appPath) {
    *this = OfficeList();
    const std::string path = appPath + "/data/JIGYOSYO.CSV";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        return;  // no offices' list: the lookups answer as without one
    }
    OfficeList loaded;
    loaded.LoadFile(path);
    loaded.Sort();
    *this = std::move(loaded);
}

void OfficeList::LoadFile(const std::string& path) {
    // Anything but a readable regular file fails as the national list does.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = fd < 0 ? errno : EINVAL;
        if (fd >= 0) {
            ::close(fd);
        }
        TStringList().LoadFromFile(path);  // throws the list's own open failure
        ThrowReadError(path, error);
    }
    auto file = std::make_shared<const OpenFile>(fd, path);
    char mark[3] = {};
    const std::size_t marked = file->ReadAt(mark, sizeof mark, 0);
    // A file with a byte-order mark is read decoded, as the national list is.
    std::size_t markLength = 0;
    if (EncodingByMark(std::string_view(mark, marked), markLength) != TextEncoding::Ansi) {
        LoadDecoded(path);
        return;
    }
    // Japan Post's lines take some 140 bytes: room for them all at once, of
    // which only what is filled costs memory.
    entries_.reserve(static_cast<std::size_t>(st.st_size) / 64);
    OfficeLineFields fields;
    std::uint64_t number = 0;
    std::string_view code;
    // A UTF-8 file without a mark is read as the national list reads one. The
    // check stops at the first byte UTF-8 cannot have, so a code page 932
    // file pays for a few bytes of it.
    Utf8Check utf8;
    file->VisitLines([&](std::string_view line, std::uint64_t offset) {
        ++number;
        if (!utf8.Failed()) {
            utf8.Feed(line);
        }
        if (!fields.CodeFromAnsi(line, code)) {
            ThrowLineError(number, fields.Count());
        }
        entries_.push_back({CodeHead(code), offset, line.size()});
    });
    if (utf8.Utf8BeyondAscii()) {
        entries_ = {};
        LoadDecoded(path);
        return;
    }
    file_ = std::move(file);
}

void OfficeList::LoadDecoded(const std::string& path) {
    decoded_.LoadFromFile(path, Unmarked::Utf8OrAnsi);
    OfficeLineFields fields;
    for (int i = 0; i < decoded_.Count(); ++i) {
        fields.FromWide(decoded_.Strings(i));
        fields.Check(static_cast<std::uint64_t>(i) + 1);
        entries_.push_back({CodeHead(fields.Code()), static_cast<std::uint64_t>(i), 0});
    }
}

void OfficeList::Sort() {
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        return a.head != b.head ? a.head < b.head : a.where < b.where;
    });
}

template <class Fields>
void OfficeList::Read(const Entry& entry, Fields& fields, std::string& bytes) const {
    if (file_) {
        bytes.resize(entry.length);
        bytes.resize(file_->ReadAt(bytes.data(), bytes.size(), entry.where));
        fields.FromAnsi(bytes);
    } else {
        fields.FromWide(decoded_.Strings(static_cast<int>(entry.where)));
    }
}

AnsiString OfficeList::Lines(std::string_view code) const {
    const std::uint64_t head = CodeHead(code);
    auto entry = std::lower_bound(entries_.begin(), entries_.end(), head,
                                  [](const Entry& e, std::uint64_t h) { return e.head < h; });
    AnsiString lines;
    std::string bytes;
    OfficeLineFields fields;
    for (; entry != entries_.end() && entry->head == head; ++entry) {
        const bool kept = !kept_.empty();
        if (!kept) {
            Read(*entry, fields, bytes);
        }
        // The head holds a code of up to eight bytes; a longer one is compared whole.
        if ((kept ? kept_[entry->where].first : fields.Code()) != code) {
            continue;
        }
        // Every line holds its full-width space: none is empty.
        if (!lines.empty()) {
            lines += "\r\n";
        }
        if (kept) {
            lines += kept_[entry->where].second;
        } else {
            fields.AppendLine(lines);
        }
    }
    return lines;
}

OfficeList OfficeList::InMemory() const {
    OfficeList kept;
    kept.entries_ = entries_;
    kept.kept_.resize(entries_.size());
    // The lines are read in file order, a chunk at a time: one read per line
    // would cost a system call for each office.
    std::vector<std::size_t> inFileOrder(entries_.size());
    std::iota(inFileOrder.begin(), inFileOrder.end(), std::size_t{0});
    std::sort(inFileOrder.begin(), inFileOrder.end(),
              [&](std::size_t a, std::size_t b) { return entries_[a].where < entries_[b].where; });
    std::string chunk;
    std::uint64_t chunkStart = 0;
    std::string bytes;
    OfficeLineFields fields;
    for (const std::size_t at : inFileOrder) {
        const Entry& entry = entries_[at];
        if (!file_) {
            Read(entry, fields, bytes);
        } else {
            if (chunk.empty() || entry.where < chunkStart ||
                entry.where + entry.length > chunkStart + chunk.size()) {
                chunk.resize(std::max<std::size_t>(kReadChunk, entry.length));
                chunk.resize(file_->ReadAt(chunk.data(), chunk.size(), entry.where));
                chunkStart = entry.where;
            }
            // As Read gives it, up to the file's end should it have shrunk.
            const std::size_t from = static_cast<std::size_t>(entry.where - chunkStart);
            fields.FromAnsi(std::string_view(chunk).substr(from, entry.length));
        }
        AnsiString line;
        fields.AppendLine(line);
        kept.kept_[at] = {AnsiString(fields.Code()), std::move(line)};
        kept.entries_[at].where = at;
    }
    return kept;
}

AnsiString CodeAnswer(const AnsiString& nationalHits, const AnsiString& officeLines) {
    AnsiString answer = RewriteHits(nationalHits);
    if (!answer.empty() && !officeLines.empty()) {
        answer += "\r\n";
    }
    answer += officeLines;
    return answer.empty() ? NoResult() : answer;
}
