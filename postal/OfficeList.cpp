#include "OfficeList.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <numeric>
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

// One line of the offices' list, cut into the fields the lookup reads, each in
// its ANSI form: on its bytes where the fields used round trip unchanged, else
// decoded, split as UTF-16 text and each field encoded again.
class OfficeLineFields {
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

}  // namespace

void OfficeList::Load(const std::string& appPath) {
    *this = OfficeList();
    const std::string path = appPath + "/data/JIGYOSYO.CSV";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        return;  // no offices' list: the lookups answer as without one
    }
    TStringList lines;
    lines.LoadWholeFile(path, Unmarked::Utf8OrAnsi);
    OfficeList loaded;
    OfficeLineFields fields;
    std::uint64_t number = 0;
    const auto take = [&] {
        fields.Check(++number);
        loaded.offices_.push_back({AnsiString(fields.Field(kOfficeCode)),
                                   AnsiString(fields.Field(kOfficeName)), fields.Address()});
    };
    const bool walked = lines.ForEachAnsiLine([&](std::string_view line) {
        fields.FromAnsi(line);
        take();
    });
    for (int i = 0; !walked && i < lines.Count(); ++i) {
        fields.FromWide(lines.Strings(i));
        take();
    }
    loaded.byCode_.resize(loaded.offices_.size());
    std::iota(loaded.byCode_.begin(), loaded.byCode_.end(), std::size_t{0});
    std::stable_sort(loaded.byCode_.begin(), loaded.byCode_.end(),
                     [&offices = loaded.offices_](std::size_t a, std::size_t b) {
                         return offices[a].code < offices[b].code;
                     });
    *this = std::move(loaded);
}

AnsiString OfficeList::Lines(std::string_view code) const {
    static const AnsiString separator = Ansi(u"　");
    struct ByCode {
        const std::vector<Office>& offices;
        bool operator()(std::size_t a, std::string_view b) const { return offices[a].code < b; }
        bool operator()(std::string_view a, std::size_t b) const { return a < offices[b].code; }
    };
    const auto [first, last] =
        std::equal_range(byCode_.begin(), byCode_.end(), code, ByCode{offices_});
    AnsiString lines;
    for (auto at = first; at != last; ++at) {
        const Office& office = offices_[*at];
        // Every line holds its full-width space: none is empty.
        if (!lines.empty()) {
            lines += "\r\n";
        }
        lines += office.address;
        lines += separator;
        lines += office.name;
    }
    return lines;
}
