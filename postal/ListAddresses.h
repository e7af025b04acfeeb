#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/StringList.h"

// The national list's addresses as the address finder and the address search
// read them: one entry a record, with its code, prefecture, city, town area
// and their readings (fields 2 to 8). Japan Post's code page 932 list writes a
// long town area with its note over several lines of the same code, the first
// opening a bracket that a later one closes; these are joined into one entry,
// as its UTF-8 edition writes them. (Where a line repeats the reading of the
// first instead of going on with it, the reading is kept once.)
class ListAddresses {
  public:
    // Reads the list as the store holds it: line by line as code page 932
    // bytes while it is still in its file, else its decoded items. Throws
    // EStringListError naming the line for a line with fewer than nine fields
    // or longer than a list's line may be, and EFOpenError when the list's
    // file can no longer be read.
    explicit ListAddresses(const TStringList& list);

    std::size_t Count() const { return entries_.size(); }
    std::string_view Code(std::size_t entry) const { return entries_[entry].code; }
    std::uint32_t Prefecture(std::size_t entry) const { return entries_[entry].prefecture; }
    std::uint32_t City(std::size_t entry) const { return entries_[entry].city; }
    std::u16string_view Town(std::size_t entry) const { return Text(entries_[entry].town); }
    std::u16string_view TownReading(std::size_t entry) const {
        return Text(entries_[entry].townReading);
    }

    std::size_t PrefectureCount() const { return prefectures_.size(); }
    std::u16string_view PrefectureName(std::uint32_t prefecture) const {
        return Text(prefectures_[prefecture].name);
    }
    std::u16string_view PrefectureReading(std::uint32_t prefecture) const {
        return Text(prefectures_[prefecture].reading);
    }

    std::size_t CityCount() const { return cities_.size(); }
    std::uint32_t CityPrefecture(std::uint32_t city) const { return cities_[city].prefecture; }
    std::u16string_view CityName(std::uint32_t city) const { return Text(cities_[city].name); }
    std::u16string_view CityReading(std::uint32_t city) const {
        return Text(cities_[city].reading);
    }

    // The entry's address as the list writes it, in UTF-8: prefecture, city
    // and town area one after the other.
    std::string Address(std::size_t entry) const;

  private:
    struct Span {
        std::uint32_t start = 0;
        std::uint32_t length = 0;
    };
    struct Entry {
        std::string code;
        std::uint32_t prefecture = 0;
        std::uint32_t city = 0;
        Span town;
        Span townReading;
    };
    struct Named {
        Span name;
        Span reading;
        std::uint32_t prefecture = 0;
    };
    class Reader;

    std::u16string_view Text(Span span) const {
        return std::u16string_view(text_).substr(span.start, span.length);
    }
    Span Keep(std::u16string_view text);

    std::u16string text_;
    std::vector<Entry> entries_;
    std::vector<Named> prefectures_;
    std::vector<Named> cities_;
};
