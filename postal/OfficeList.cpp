#include "OfficeList.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/Exceptions.h"
#include "platform/StringList.h"
#include "postal/SearchProgram.h"

namespace {

// Columns of the offices' list that the code lookup uses.
constexpr int kOfficeName = 2;
constexpr int kOfficePrefecture = 3;
constexpr int kOfficeRest = 6;  // block and building, after the town area
constexpr int kOfficeCode = 7;
constexpr int kOfficeFieldsUsed = kOfficeCode + 1;

// Between the address and the office's name.
constexpr std::u16string_view kNameSeparator = u"　";

std::u16string LineError(int number, int fields) {
    return u"JIGYOSYO.CSV の " + Utf8ToWide(std::to_string(number)) + u" 行目：項目が " +
           Utf8ToWide(std::to_string(fields)) + u" 個しかありません（" +
           Utf8ToWide(std::to_string(kOfficeFieldsUsed)) +
           u" 個以上いります）。事業所の個別郵便番号データを日本郵便のものと入れ替えてください";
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
    void Check(int number) const {
        if (ansi_.Count() < kOfficeFieldsUsed) {
            throw EStringListError(LineError(number, ansi_.Count()));
        }
    }

    std::string_view Code() const { return ansi_.Strings(kOfficeCode); }

    // The address, a full-width space and the office's name.
    std::string_view Line() {
        static const AnsiString separator = Ansi(kNameSeparator);
        line_.clear();
        for (int field = kOfficePrefecture; field <= kOfficeRest; ++field) {
            line_ += ansi_.Strings(field);
        }
        line_ += separator;
        line_ += ansi_.Strings(kOfficeName);
        return line_;
    }

  private:
    AnsiFieldList ansi_;
    TStringList wide_;
    AnsiString line_;
};

// Whether the file is absent: the list is optional. Any other trouble is left
// to the load, which reports it.
bool Absent(const AnsiString& path) {
    struct stat st {};
    return ::stat(WideToUtf8(AnsiToWide(path)).c_str(), &st) != 0 &&
           (errno == ENOENT || errno == ENOTDIR);
}

std::size_t FileSize(const AnsiString& path) {
    struct stat st {};
    return ::stat(WideToUtf8(AnsiToWide(path)).c_str(), &st) == 0
               ? static_cast<std::size_t>(st.st_size)
               : 0;
}

}  // namespace

void OfficeList::Load(const AnsiString& appDir) {
    text_.clear();
    entries_.clear();
    const AnsiString path = appDir + "/data/JIGYOSYO.CSV";
    if (Absent(path)) {
        return;
    }
    OfficeList loaded;
    TStringList lines;
    lines.LoadFromFile(AnsiToWide(path));
    // What is kept is shorter than the file: room for all of it at once.
    loaded.text_.reserve(FileSize(path));
    OfficeLineFields fields;
    int number = 0;
    auto addLine = [&] {
        fields.Check(++number);
        loaded.Add(fields.Code(), fields.Line());
    };
    // A list still in its file is walked line by line as bytes; one that was
    // decoded already (it came with a byte-order mark) item by item.
    const bool walked = lines.ForEachAnsiLine([&](std::string_view line) {
        fields.FromAnsi(line);
        addLine();
    });
    for (int i = 0; !walked && i < lines.Count(); ++i) {
        fields.FromWide(lines.Strings(i));
        addLine();
    }
    std::stable_sort(loaded.entries_.begin(), loaded.entries_.end(),
                     [&loaded](const Entry& a, const Entry& b) {
                         return CompareAnsi(loaded.Text(a.code), loaded.Text(b.code)) < 0;
                     });
    *this = std::move(loaded);
}

void OfficeList::Add(std::string_view code, std::string_view line) {
    Entry& entry = entries_.emplace_back();
    entry.code = {static_cast<std::uint32_t>(text_.size()),
                  static_cast<std::uint32_t>(code.size())};
    text_ += code;
    entry.line = {static_cast<std::uint32_t>(text_.size()),
                  static_cast<std::uint32_t>(line.size())};
    text_ += line;
}

std::string_view OfficeList::Text(Span span) const {
    return std::string_view(text_).substr(span.start, span.length);
}

void OfficeList::AppendLines(std::string_view code, AnsiString& answer) const {
    auto first = std::lower_bound(entries_.begin(), entries_.end(), code,
                                  [this](const Entry& entry, std::string_view c) {
                                      return CompareAnsi(Text(entry.code), c) < 0;
                                  });
    for (; first != entries_.end() && Text(first->code) == code; ++first) {
        if (!answer.empty()) {
            answer += "\r\n";
        }
        answer += Text(first->line);
    }
}

AnsiString CodeAnswer(const AnsiString& nationalHits, const OfficeList& offices,
                      std::string_view code) {
    AnsiString answer = RewriteHits(nationalHits);
    offices.AppendLines(code, answer);
    return answer.empty() ? NoResult() : answer;
}
