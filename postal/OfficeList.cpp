#include "OfficeList.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/Exceptions.h"
#include "platform/StringList.h"

namespace {

// Columns of the offices' list that the code lookup uses.
constexpr int kOfficeName = 2;
constexpr int kOfficePrefecture = 3;
constexpr int kOfficeRest = 6;  // block and building, after the town area
constexpr int kOfficeCode = 7;
constexpr int kOfficeFieldsUsed = kOfficeCode + 1;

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

}  // namespace

// One line of the offices' list, cut into the fields the lookup reads, each in
// its ANSI form: on its bytes where the fields used round trip unchanged, else
// decoded, split as UTF-16 text and each field encoded again.
class OfficeList::LineFields {
  public:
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

    std::string_view Field(int index) const { return ansi_.Strings(index); }

    AnsiString Address() const {
        AnsiString address;
        for (int field = kOfficePrefecture; field <= kOfficeRest; ++field) {
            address += ansi_.Strings(field);
        }
        return address;
    }

  private:
    AnsiFieldList ansi_;
    TStringList wide_;
};

namespace {

// The first eight bytes of a code (zeros after a shorter one) as a number
// that orders as the bytes do; codes of one head are told apart by their
// whole text.
std::uint64_t Head(std::string_view code) {
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        head = head << 8U | (i < code.size() ? static_cast<unsigned char>(code[i]) : 0U);
    }
    return head;
}

}  // namespace

void OfficeList::Cut(const Entry& entry, LineFields& fields) const {
    if (walked_) {
        fields.FromAnsi({entry.bytes, entry.size});
    } else {
        fields.FromWide(lines_.Strings(static_cast<int>(entry.line)));
    }
}

void OfficeList::Load(const std::string& appPath) {
    *this = OfficeList();
    const std::string path = appPath + "/data/JIGYOSYO.CSV";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        return;  // no offices' list: the lookups answer as without one
    }
    OfficeList loaded;
    loaded.lines_.LoadWholeFile(path, Unmarked::Utf8OrAnsi);
    // Room for Japan Post's lines of about 140 bytes at once: a fresh page
    // is a fault, and a vector that grows fills pages it then leaves.
    loaded.byCode_.reserve(static_cast<std::size_t>(st.st_size) / 128);
    LineFields fields;
    const auto take = [&](std::string_view bytes) {
        const auto line = static_cast<std::uint32_t>(loaded.byCode_.size());
        fields.Check(std::uint64_t{line} + 1);
        loaded.byCode_.push_back({Head(fields.Field(kOfficeCode)), bytes.data(),
                                  static_cast<std::uint32_t>(bytes.size()), line});
    };
    // The lines stay where the held file has them: nothing below changes the
    // list, so they live as long as it does.
    loaded.walked_ = loaded.lines_.ForEachAnsiLine([&](std::string_view line) {
        fields.FromAnsi(line);
        take(line);
    });
    for (int i = 0; !loaded.walked_ && i < loaded.lines_.Count(); ++i) {
        fields.FromWide(loaded.lines_.Strings(i));
        take({});
    }
    // No two share a line number: sorted in place, file order within a head.
    std::sort(loaded.byCode_.begin(), loaded.byCode_.end(), [](const Entry& a, const Entry& b) {
        return a.head != b.head ? a.head < b.head : a.line < b.line;
    });
    *this = std::move(loaded);
}

AnsiString OfficeList::Lines(std::string_view code) const {
    static const AnsiString separator = Ansi(u"　");
    struct ByHead {
        bool operator()(const Entry& a, std::uint64_t b) const { return a.head < b; }
        bool operator()(std::uint64_t a, const Entry& b) const { return a < b.head; }
    };
    const auto [first, last] =
        std::equal_range(byCode_.begin(), byCode_.end(), Head(code), ByHead{});
    AnsiString lines;
    LineFields fields;
    for (auto at = first; at != last; ++at) {
        Cut(*at, fields);
        if (fields.Field(kOfficeCode) != code) {
            continue;
        }
        // Every line holds its full-width space: none is empty.
        if (!lines.empty()) {
            lines += "\r\n";
        }
        lines += fields.Address();
        lines += separator;
        lines += fields.Field(kOfficeName);
    }
    return lines;
}

void OfficeList::ForEach(
    const std::function<void(std::string_view, std::string_view, std::string_view)>& visit) const {
    LineFields fields;
    const auto take = [&] {
        visit(fields.Field(kOfficeCode), fields.Field(kOfficeName), fields.Address());
    };
    if (walked_) {
        lines_.ForEachAnsiLine([&](std::string_view line) {
            fields.FromAnsi(line);
            take();
        });
        return;
    }
    for (int i = 0; i < lines_.Count(); ++i) {
        fields.FromWide(lines_.Strings(i));
        take();
    }
}
