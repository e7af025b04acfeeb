#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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
//
// What an answer shows is kept: each entry's code and its address in UTF-8.
// The rest (the town area as UTF-16 text, its reading) is handed to whoever
// builds from the list as each entry is read, and not kept.
class ListAddresses {
  public:
    // One entry as it is read; its texts live for the call.
    struct Record {
        std::uint32_t entry = 0;
        std::uint32_t prefecture = 0;
        std::uint32_t city = 0;
        std::u16string_view town;
        std::u16string_view townReading;
    };
    using Visit = std::function<void(const ListAddresses&, const Record&)>;

    // Reads the list as the store holds it: line by line as code page 932
    // bytes while it is still in its file, else its decoded items; calls
    // `visit` with each entry, the entry's prefecture and city already named.
    // Throws EStringListError naming the line for a line with fewer than nine
    // fields or longer than a list's line may be, and EFOpenError when the
    // list's file can no longer be read.
    explicit ListAddresses(const TStringList& list, const Visit& visit = {});

    std::size_t Count() const { return entries_.size(); }
    std::string_view Code(std::size_t entry) const { return Bytes(entries_[entry].code); }
    std::uint32_t City(std::size_t entry) const { return entries_[entry].city; }
    std::uint32_t Prefecture(std::size_t entry) const { return CityPrefecture(City(entry)); }
    // The entry's address as the list writes it, in UTF-8: prefecture, city
    // and town area one after the other.
    std::string Address(std::size_t entry) const;

    std::size_t PrefectureCount() const { return prefectures_.size(); }
    std::u16string_view PrefectureName(std::uint32_t prefecture) const {
        return prefectures_[prefecture].name;
    }
    std::u16string_view PrefectureReading(std::uint32_t prefecture) const {
        return prefectures_[prefecture].reading;
    }

    std::size_t CityCount() const { return cities_.size(); }
    std::uint32_t CityPrefecture(std::uint32_t city) const { return cities_[city].prefecture; }
    std::u16string_view CityName(std::uint32_t city) const { return cities_[city].name; }
    std::u16string_view CityReading(std::uint32_t city) const { return cities_[city].reading; }

  private:
    struct Span {
        std::uint32_t start = 0;
        std::uint32_t length = 0;
    };
    struct Entry {
        Span code;
        Span town;  // UTF-8
        std::uint32_t city = 0;
    };
    struct Named {
        std::u16string name;
        std::u16string reading;
        std::string utf8;
        std::uint32_t prefecture = 0;
    };
    class Reader;

    std::string_view Bytes(Span span) const {
        return std::string_view(bytes_).substr(span.start, span.length);
    }
    Span Keep(std::string_view bytes);

    std::string bytes_;  // the entries' codes and town areas
    std::vector<Entry> entries_;
    std::vector<Named> prefectures_;
    std::vector<Named> cities_;
};
