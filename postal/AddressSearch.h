#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/StringList.h"
#include "postal/ListAddresses.h"
#include "postal/TownNote.h"

// The search by any part of an address, as a search box asks it keystroke by
// keystroke: every entry of the national list whose address (prefecture, city
// and town area, its note included) holds the written part, or whose reading
// does (「旭ケ丘」, 「あさひがおか」, 「アサヒガオカ」), across the whole
// country, compared in the address key's form (AddressKey). A part that ends
// in a number after a town area's name (「北１条西２０」) takes the entries of
// that town area whose note lets the number through as a 丁目 (北一条西
// （２０〜２８丁目）, and a 北一条西 without a note).
//
// Building it reads the whole list once; each search then reads the list's
// keys through, which costs a few milliseconds.
class AddressSearch {
  public:
    // Reads the national list as the store holds it (SearchProgram's
    // AllRecords after its construction); throws as ListAddresses does.
    explicit AddressSearch(const TStringList& nationalList);

    struct Row {
        std::string code;     // as the list writes it (seven digits)
        std::string address;  // prefecture, city and town area as the list writes them (UTF-8)
    };
    struct Result {
        std::size_t total = 0;  // every entry that holds the part
        std::vector<Row> rows;  // the first `limit` of them, in list order
    };

    // The empty part (or one of blanks alone) finds nothing.
    Result Search(std::u16string_view part, std::size_t limit) const;
    Result SearchUtf8(std::string_view part, std::size_t limit) const;

    const ListAddresses& Addresses() const { return *list_; }

  private:
    // Marks each entry whose text in `keys` holds `part`; with `tail`, only
    // where `part` ends the town area's name and the entry's note takes the
    // tail's number.
    void Mark(const std::u16string& keys, const std::vector<std::uint32_t>& starts,
              std::u16string_view part, const WrittenTail* tail,
              std::vector<std::uint8_t>& marked) const;

    std::unique_ptr<const ListAddresses> list_;
    // Each entry's address key, then its reading's, ended by a NUL, and
    // where each begins.
    std::u16string names_;
    std::vector<std::uint32_t> nameStarts_;
    std::vector<std::uint32_t> nameEnds_;  // where the town area's name ends
    std::u16string readings_;
    std::vector<std::uint32_t> readingStarts_;
    // Each entry's note as a rule, by index (kNoRule for none).
    std::vector<std::uint32_t> ruleOf_;
    std::vector<TownRule> rules_;
};
