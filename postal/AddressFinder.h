#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/StringList.h"
#include "postal/ListAddresses.h"

// How sure the finder is of its answer, in this order of certainty.
enum class FindKind {
    One,         // the list gives this address one code
    Note,        // the town area has several codes, and what the address says
                 // after it (丁目, 番地, a street, a floor) picks one by the
                 // list's note
    Candidates,  // several codes remain: every one of them, the likeliest first
    City,        // the city is found, its town area is not in the list, and the
                 // list has a code for the rest of the city (以下に掲載がない場合)
    None,        // not found
};

// The kind as the companion writes it: "one", "note", "candidates", "city",
// "none".
std::string_view KindName(FindKind kind);

// A code with an address as the list writes it (UTF-8): prefecture, city and
// town area, or an office's address and name.
struct FoundAddress {
    std::string code;
    std::string address;
};

struct FindAnswer {
    FindKind kind = FindKind::None;
    // The answer's code and address; empty for None.
    std::string code;
    std::string address;
    // Every candidate, the answer first; empty for None.
    std::vector<FoundAddress> candidates;
};

// Finds the code of an address as people write it, over the national list:
// 「大阪府高槻市奈佐原２丁目１－２」, 「札幌市中央区北１条西２０丁目」,
// 「さっぽろしちゅうおうくきた１じょうにし」. It reads the prefecture (or
// goes without it), the city (also without its 郡), the town area (also
// without 大字 or 字, without its leading part, after a Kyoto street) by the
// longest name that the list has, in the address key's form (AddressKey); then
// what follows the town area (丁目, 番地, a sub-area, a building's floor)
// against the list's notes (TownRule). Needs no GUI and no cache.
class AddressFinder {
  public:
    // Reads the national list as the store holds it (SearchProgram's
    // AllRecords after its construction); throws as ListAddresses does.
    explicit AddressFinder(const TStringList& nationalList);
    ~AddressFinder();
    AddressFinder(const AddressFinder&) = delete;
    AddressFinder& operator=(const AddressFinder&) = delete;

    // One written address (any text: what is not an address is not found).
    // The first address that may name an office reads the offices' town
    // areas (AddOffice): a finder is used from one thread at a time.
    FindAnswer Find(std::u16string_view written) const;
    // The same for UTF-8 text; bytes that are no UTF-8 read as spaces.
    FindAnswer FindUtf8(std::string_view written) const;

    // An office of the offices' list, with its own code: `address` as the
    // list writes it (fields 3 to 6 one after the other) and `name` (field 2).
    // A written address of the same town area that names the office after
    // the address is answered with the office's code first (kind One), the
    // area's code after it; the office's address is its address, a
    // full-width space and its name, as the code lookup shows it.
    void AddOffice(std::string_view code, std::u16string_view name, std::u16string_view address);

    const ListAddresses& Addresses() const;

  private:
    struct Index;
    class Search;
    std::unique_ptr<Index> index_;
};
