#include "ListAddresses.h"

#include <map>
#include <utility>

#include "platform/AnsiString.h"
#include "platform/Exceptions.h"
#include "postal/ListLines.h"

namespace {

// Columns of the national list.
constexpr int kCode = 2;
constexpr int kPrefectureReading = 3;
constexpr int kCityReading = 4;
constexpr int kTownReading = 5;
constexpr int kPrefecture = 6;
constexpr int kCity = 7;
constexpr int kTown = 8;
constexpr int kFieldsRead = kTown + 1;

// A town area runs over a few lines at most, and is no longer than a line may
// be: a bracket never closed ends the joining there rather than swallowing
// the list.
constexpr std::size_t kLongestJoin = 64;

// Whether a text opens more brackets than it closes, full width or half.
bool LeavesBracketOpen(std::u16string_view text) {
    int depth = 0;
    for (const char16_t c : text) {
        if (c == u'（' || c == u'(') {
            ++depth;
        } else if ((c == u'）' || c == u')') && depth > 0) {
            --depth;
        }
    }
    return depth > 0;
}

}  // namespace

// The list's lines, cut into the fields read and joined where a town area
// runs over several lines.
class ListAddresses::Reader {
  public:
    Reader(ListAddresses& addresses, const Visit& visit) : addresses_(addresses), visit_(visit) {}

    void TakeAnsi(std::string_view bytes) {
        ++line_;
        ansi_.SetCommaText(bytes, kFieldsRead);
        if (ansi_.Count() < kFieldsRead) {
            Short([&] { (void)ansi_.Strings(ansi_.Count()); });
        }
        for (int i = kCode; i < kFieldsRead; ++i) {
            // The prefecture, the city and their readings mostly repeat.
            std::string& last = lastBytes_[static_cast<std::size_t>(i)];
            const std::string_view bytes = ansi_.Strings(i);
            if (bytes != last || i == kCode || i == kTown || i == kTownReading) {
                AnsiToWideInto(bytes, fields_[static_cast<std::size_t>(i)]);
                last = bytes;
            }
        }
        Take();
    }

    void TakeWide(std::u16string_view item) {
        if (item.size() > kLongestListLine) {
            TooLong();  // counts the line itself, as it does for the walk's
        }
        ++line_;
        wide_.SetCommaText(item, kFieldsRead);
        if (wide_.Count() < kFieldsRead) {
            Short([&] { (void)wide_.Strings(wide_.Count()); });
        }
        for (int i = kCode; i < kFieldsRead; ++i) {
            fields_[static_cast<std::size_t>(i)] = wide_.Strings(i);
            lastBytes_[static_cast<std::size_t>(i)].clear();
        }
        Take();
    }

    [[noreturn]] void TooLong() {
        ++line_;
        throw OnListLine(line_, LineTooLongMessage());
    }

    void Finish() { Flush(); }

  private:
    // A line short of fields fails as the store's split fails on it: with
    // the list's own index failure, naming the line.
    template <class ReadMissing>
    [[noreturn]] void Short(ReadMissing readMissing) {
        try {
            readMissing();
        } catch (const EStringListError& e) {
            throw OnListLine(line_, e.Message());
        }
        throw OnListLine(line_, u"項目が足りません");
    }

    std::u16string& Field(int index) { return fields_[static_cast<std::size_t>(index)]; }

    void Take() {
        if (joined_ > 0 && joined_ < kLongestJoin && LeavesBracketOpen(town_) &&
            Field(kCode) == code_ && town_.size() + Field(kTown).size() <= kLongestListLine) {
            town_ += Field(kTown);
            // Kyoto's long lines repeat the reading; others go on with it.
            if (LeavesBracketOpen(townReading_)) {
                townReading_ += Field(kTownReading);
            }
            ++joined_;
            return;
        }
        Flush();
        code_ = Field(kCode);
        prefecture_ = Field(kPrefecture);
        prefectureReading_ = Field(kPrefectureReading);
        city_ = Field(kCity);
        cityReading_ = Field(kCityReading);
        town_ = Field(kTown);
        townReading_ = Field(kTownReading);
        joined_ = 1;
    }

    void Flush() {
        if (joined_ == 0) {
            return;
        }
        joined_ = 0;
        // The list runs city by city: most records name the last ones again.
        if (lastCity_ == kNoName || prefecture_ != lastPrefectureName_ || city_ != lastCityName_) {
            lastPrefecture_ =
                Named(prefectures_, addresses_.prefectures_, 0, prefecture_, prefectureReading_);
            lastCity_ =
                Named(cities_, addresses_.cities_, lastPrefecture_ + 1, city_, cityReading_);
            addresses_.cities_[lastCity_].prefecture = lastPrefecture_;
            lastPrefectureName_ = prefecture_;
            lastCityName_ = city_;
        }
        Entry entry;
        AppendWideAsUtf8(code_, utf8_);
        entry.code = addresses_.Keep(utf8_);
        utf8_.clear();
        AppendWideAsUtf8(town_, utf8_);
        entry.town = addresses_.Keep(utf8_);
        utf8_.clear();
        entry.city = lastCity_;
        addresses_.entries_.push_back(entry);
        if (visit_) {
            const Record record{static_cast<std::uint32_t>(addresses_.entries_.size() - 1),
                                lastPrefecture_, lastCity_, town_, townReading_};
            visit_(addresses_, record);
        }
    }

    // The index of a prefecture or city by its name (within its prefecture,
    // for a city), added at its first record.
    std::uint32_t Named(std::map<std::pair<std::uint32_t, std::u16string>, std::uint32_t>& index,
                        std::vector<ListAddresses::Named>& names, std::uint32_t within,
                        const std::u16string& name, const std::u16string& reading) {
        auto [it, added] =
            index.try_emplace({within, name}, static_cast<std::uint32_t>(names.size()));
        if (added) {
            names.push_back({name, reading, WideToUtf8(name), 0});
        }
        return it->second;
    }

    ListAddresses& addresses_;
    const Visit& visit_;
    std::string utf8_;
    std::size_t line_ = 0;
    AnsiFieldList ansi_;
    TStringList wide_;
    std::u16string fields_[kFieldsRead];
    std::string lastBytes_[kFieldsRead];
    std::u16string code_, prefecture_, prefectureReading_, city_, cityReading_, town_, townReading_;
    std::size_t joined_ = 0;
    static constexpr std::uint32_t kNoName = UINT32_MAX;
    std::u16string lastPrefectureName_, lastCityName_;
    std::uint32_t lastPrefecture_ = kNoName;
    std::uint32_t lastCity_ = kNoName;
    std::map<std::pair<std::uint32_t, std::u16string>, std::uint32_t> prefectures_;
    std::map<std::pair<std::uint32_t, std::u16string>, std::uint32_t> cities_;
};

ListAddresses::ListAddresses(const TStringList& list, const Visit& visit) {
    Reader reader(*this, visit);
    const bool walked =
        list.ForEachAnsiLine([&](std::string_view bytes) { reader.TakeAnsi(bytes); },
                             kLongestListLine, [&] { reader.TooLong(); });
    for (int i = 0; !walked && i < list.Count(); ++i) {
        reader.TakeWide(list.Strings(i));
    }
    reader.Finish();
}

ListAddresses::Span ListAddresses::Keep(std::string_view bytes) {
    if (bytes_.size() + bytes.size() > UINT32_MAX) {
        throw EStringListError(u"KEN_ALL.CSV が大きすぎます");
    }
    const Span span{static_cast<std::uint32_t>(bytes_.size()),
                    static_cast<std::uint32_t>(bytes.size())};
    bytes_ += bytes;
    return span;
}

std::string ListAddresses::Address(std::size_t entry) const {
    const Named& city = cities_[City(entry)];
    const std::string_view town = Bytes(entries_[entry].town);
    const std::string& prefecture = prefectures_[city.prefecture].utf8;
    std::string address;
    address.reserve(prefecture.size() + city.utf8.size() + town.size());
    address += prefecture;
    address += city.utf8;
    address += town;
    return address;
}
