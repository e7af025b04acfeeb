#include "AddressFinder.h"

#include <algorithm>
#include <climits>
#include <span>
#include <unordered_map>
#include <utility>

#include "platform/AnsiString.h"
#include "postal/AddressText.h"
#include "postal/CacheRecords.h"
#include "postal/PrefixTable.h"
#include "postal/TownNote.h"

namespace {

constexpr std::uint32_t kNone = UINT32_MAX;
// Offices stand among the list's entries in an answer with this bit set.
constexpr std::uint32_t kOffice = 1u << 31;
// A town area's key that is its reading rather than its name.
constexpr std::uint32_t kByReading = 1u << 31;

// No written address is longer: the rest of a longer text is not read, so
// that any text costs a bounded time.
constexpr std::size_t kLongestWritten = 1024;
// How far into the text after the city a town area's name is looked for.
constexpr std::size_t kFurthestTown = 64;

// How well a town area was read, best last.
enum Level : int {
    kNothing = 0,
    kCityOnly,     // the city, and no town area of it
    kCityCode,     // the city's own code: 以下に掲載がない場合
    kWholeCity,    // 一円, or 〇〇の次に番地がくる場合
    kLaterInText,  // a town area's name after words that are none (長野元善町)
    kTownStart,  // the start of town areas' names (鴨島町 of 鴨島町鴨島, 鴨島町知恵島)
    kWithoutLead,  // a town area written without its leading part (三栄町)
    kTownName,     // a town area's name, where it belongs
};

constexpr std::u16string_view kWhole = u"一円";
constexpr std::u16string_view kAfter = u"の次に";
constexpr std::u16string_view kComes = u"がくる場合";

// Two characters that stand for a city before its town areas' keys in one
// table: private-use characters, which no key holds.
std::u16string CityTag(std::uint32_t city) {
    return {static_cast<char16_t>(0xE000 + ((city >> 12) & 0xFFF)),
            static_cast<char16_t>(0xE000 + (city & 0xFFF))};
}

// The name of a city without its 郡 (石狩郡当別町: 当別町).
std::u16string_view WithoutGun(std::u16string_view city) {
    const std::size_t gun = city.find(u'郡');
    return gun == std::u16string_view::npos || gun + 1 == city.size() ? city : city.substr(gun + 1);
}

// The reading of a city without its 郡's (イシカリグントウベツチョウ).
std::u16string_view ReadingWithoutGun(std::u16string_view cityName, std::u16string_view key) {
    if (cityName.find(u'郡') == std::u16string_view::npos) {
        return {};
    }
    const std::size_t gun = key.find(u"グン");
    return gun == std::u16string_view::npos ? std::u16string_view() : key.substr(gun + 2);
}

// A designated city's name without its ward (札幌市中央区: 札幌市).
std::u16string_view WithoutWard(std::u16string_view city) {
    const std::size_t shi = city.find(u'市');
    if (shi == std::u16string_view::npos || shi + 1 >= city.size() || city.back() != u'区') {
        return {};
    }
    return city.substr(0, shi + 1);
}

// The short name of a prefecture (東京, 大阪, 神奈川), and of its reading.
std::u16string_view ShortPrefecture(std::u16string_view name) {
    if (name.size() > 2 &&
        (name.ends_with(u'都') || name.ends_with(u'府') || name.ends_with(u'県'))) {
        return name.substr(0, name.size() - 1);
    }
    return {};
}

std::u16string_view ShortPrefectureReading(std::u16string_view name, std::u16string_view key) {
    if (name.ends_with(u'県') && key.ends_with(u"ケン")) {
        return key.substr(0, key.size() - 2);
    }
    if ((name.ends_with(u'都') && key.ends_with(u"ト")) ||
        (name.ends_with(u'府') && key.ends_with(u"フ"))) {
        return key.substr(0, key.size() - 1);
    }
    return {};
}

// Iwate's 地割 written in the town area's name itself (種市第１５地割〜第２１地割,
// 沢中７３地割、沢中７４地割) and in its reading (タネイチダイ１チワリ−ダイ３チワリ):
// where in the key its first number starts, with the 第 before it, or npos.
std::size_t ChiwariStart(std::u16string_view key, std::u16string_view chiwari = u"地割",
                         std::u16string_view ordinal = u"第") {
    const std::size_t at = key.find(chiwari);
    if (at == std::u16string_view::npos || at == 0 || !IsKeyDigit(key[at - 1])) {
        return std::u16string_view::npos;
    }
    std::size_t start = at;
    while (start > 0 && IsKeyDigit(key[start - 1])) {
        --start;
    }
    if (key.substr(0, start).ends_with(ordinal)) {
        start -= ordinal.size();
    }
    return start == 0 ? std::u16string_view::npos : start;
}

std::u16string WithoutAll(std::u16string text, std::u16string_view word) {
    for (std::size_t at; !word.empty() && (at = text.find(word)) != std::u16string::npos;) {
        text.erase(at, word.size());
    }
    return text;
}

// How many characters that separate the parts of an address (東京都、千代田区)
// the text begins with.
std::size_t Separators(std::u16string_view text) {
    std::size_t n = 0;
    while (n < text.size() && (text[n] == u'-' || text[n] == u'、' || text[n] == u'・')) {
        ++n;
    }
    return n;
}

// Where a key match may end: not inside a number, nor between a number and
// its counter (not across a 丁目 number).
bool EndsWell(std::u16string_view text, std::size_t length) {
    if (length == 0 || length >= text.size() || !IsKeyDigit(text[length - 1])) {
        return true;
    }
    const std::u16string_view after = text.substr(length);
    return !IsKeyDigit(after.front()) && CounterLength(after) == 0 && !StartsHouseNumber(after);
}

// Whether the text at pos starts a number that goes on as a house number
// (２０-１, ２０番地, ２０), rather than one of an area (２条, ４丁目).
bool HouseNumberAt(std::u16string_view text, std::size_t pos) {
    if (!IsKeyDigit(text[pos])) {
        return false;
    }
    while (pos < text.size() && IsKeyDigit(text[pos])) {
        ++pos;
    }
    const std::u16string_view after = text.substr(pos);
    return after.empty() || StartsHouseNumber(after) ||
           (CounterLength(after) == 0 && !after.starts_with(u'~'));
}

// The text without a leading postal code (〒０６０-０００１, 060-0001), and
// without the country's name before it (日本 〒100-0001).
std::u16string_view WithoutCode(std::u16string_view text) {
    for (const std::u16string_view country : {u"日本国", u"日本"}) {
        const std::u16string_view after = text.substr(std::min(text.size(), country.size()));
        if (text.starts_with(country) &&
            (after.starts_with(u'〒') || (!after.empty() && IsKeyDigit(after.front())))) {
            text = after;
            break;
        }
    }
    bool mark = false;
    while (!text.empty() && (text.front() == u'〒' || text.front() == u'〶')) {
        text.remove_prefix(1);
        mark = true;
    }
    std::size_t pos = 0;
    const auto digits = [&] {
        const std::size_t start = pos;
        while (pos < text.size() && IsKeyDigit(text[pos])) {
            ++pos;
        }
        return pos - start;
    };
    const std::size_t first = digits();
    bool code = false;
    if (first == 3 && pos < text.size() && text[pos] == u'-') {
        ++pos;
        code = digits() == 4;
    } else {
        code = first == 7;
    }
    if (code && (mark || pos == text.size() || !IsKeyDigit(text[pos]))) {
        text.remove_prefix(pos);
    }
    while (!text.empty() && (text.front() == u'-' || text.front() == u',')) {
        text.remove_prefix(1);
    }
    return text;
}

// A written address in the key's form, as long as one is read. 大字 is no
// part of a town area's name in the list, wherever it is written
// (川副町大字鹿江: 川副町鹿江).
std::u16string FindKey(std::u16string_view written) {
    return WithoutAll(AddressKey(written.substr(0, kLongestWritten)), u"大字");
}

}  // namespace

std::string_view KindName(FindKind kind) {
    switch (kind) {
        case FindKind::One:
            return "one";
        case FindKind::Note:
            return "note";
        case FindKind::Candidates:
            return "candidates";
        case FindKind::City:
            return "city";
        case FindKind::None:
            break;
    }
    return "none";
}

struct AddressFinder::Index {
    // An entry of a town area with its note's rule (most have none).
    struct Member {
        std::uint32_t entry = 0;
        std::uint32_t rule = kNone;
        // The 地割 that the town area's name itself holds (種市第１５地割〜第２１地割);
        // the note picks among the members that this lets through.
        std::uint32_t inName = kNone;
    };
    struct Building {
        std::u16string_view name;  // in keys
        std::uint32_t group = 0;
    };
    // An office of the offices' list. Where its address is (its place, the
    // entry of the list it is read as, the rest of its address) is read when
    // its name first stands in a written address.
    struct Office {
        std::string code;
        std::u16string name;
        std::u16string address;
        std::u16string nameKey;
        bool read = false;
        std::uint32_t place = kNone;
        std::uint32_t area = kNone;
        // Its address after the town area (or the city) in key form: an
        // address that writes it too names this office rather than another
        // of the same name.
        std::u16string rest;
    };
    // A town area: the entries of the list with one name in one city.
    struct Group {
        std::uint32_t city = 0;
        std::uint32_t keyStart = 0;
        std::uint32_t keyLength = 0;
        std::uint32_t firstMember = 0;
        std::uint32_t memberCount = 0;
        // The town area's codes: one, or several that its notes tell apart.
        bool oneCode = true;
        // 〇〇の次に番地がくる場合: a number must follow.
        bool needsNumber = false;
    };
    struct City {
        std::vector<std::uint32_t> groups;
        std::uint32_t unlisted = kNone;  // 以下に掲載がない場合
        std::uint32_t whole = kNone;     // 一円, 〇〇の次に番地がくる場合
        // Its notes name streets (Kyoto's wards): a street is read before
        // its town area even without 通 (堀川七条上る).
        bool streets = false;
    };

    // Takes each entry as the list is read, then builds the tables.
    void Take(const ListAddresses& addresses, const ListAddresses::Record& record);
    void Finish();
    std::uint32_t GroupOf(std::uint32_t city, std::u16string_view key);
    static std::uint64_t Hash(std::uint32_t city, std::u16string_view key);
    void AddMember(std::uint32_t group, std::uint32_t entry, std::u16string_view note,
                   std::u16string_view inName = {});
    const TownRule& Rule(std::uint32_t rule) const {
        return rule == kNone ? NoRule() : rules[rule];
    }
    static const TownRule& NoRule() {
        static const TownRule none;
        return none;
    }
    bool ReadSpecial(std::uint32_t entry, std::u16string_view cityName, std::uint32_t city,
                     std::u16string_view town);
    void AddReading(std::uint32_t group, std::u16string_view readingText);
    void SortMembers();
    void FindBuildings();

    std::u16string_view Key(const Group& group) const {
        return std::u16string_view(keys).substr(group.keyStart, group.keyLength);
    }
    std::span<const Member> Members(const Group& group) const {
        return std::span<const Member>(members).subspan(group.firstMember, group.memberCount);
    }
    std::span<const Building> Buildings(std::uint32_t group) const {
        const auto it = buildings.find(group);
        return it == buildings.end() ? std::span<const Building>() : it->second;
    }
    // A town area, or (kCityPlace) a city outside its town areas: where an
    // office is.
    static constexpr std::uint32_t kCityPlace = 1u << 31;
    // The offices whose name the text holds (at any place), their places read.
    std::vector<std::uint32_t> OfficesNamed(std::u16string_view text) const;
    void ReadOffice(Office& office) const;
    static std::uint32_t NameStart(char16_t first, char16_t second) {
        return static_cast<std::uint32_t>(first) << 16 | second;
    }

    std::unique_ptr<const ListAddresses> list;
    PrefixTable prefectures;
    PrefixTable cityKeys;
    PrefixTable towns;
    std::vector<City> cities;
    // Each city's town areas in `towns`: the keys that begin with its tag.
    std::vector<PrefixTable::Range> townRanges;
    std::vector<Group> groups;
    std::u16string keys;          // the groups' names, one after the other
    std::vector<Member> members;  // by group once built
    std::vector<TownRule> rules;
    std::vector<std::uint32_t> memberGroups;  // while building: each member's group
    // While building: the groups by the hash of their city and name, open
    // addressing in a table of a power of two at least twice their number.
    std::vector<std::uint64_t> groupOf;
    std::unordered_map<std::uint32_t, std::vector<Building>> buildings;
    // The offices, and the offices by the first two characters of their
    // names' keys; filled as they are first needed, from one thread.
    mutable std::vector<Office> offices;
    mutable std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> officesByName;
    mutable std::size_t officesNamed = 0;  // the offices in officesByName
    mutable bool readingOffice = false;
    // Scratch keys while building.
    std::u16string name_;
    std::u16string note_;
    std::u16string reading_;
    std::u16string said_;
};

std::uint32_t AddressFinder::Index::GroupOf(std::uint32_t city, std::u16string_view key) {
    // Each slot holds a group and the high half of its hash, so that a probe
    // looks at the group itself only when the hashes agree.
    constexpr std::uint64_t kEmpty = UINT64_MAX;
    const auto slotOf = [this](std::uint64_t hash) {
        return static_cast<std::size_t>(hash) & (groupOf.size() - 1);
    };
    if (2 * (groups.size() + 1) > groupOf.size()) {
        std::vector<std::uint64_t> larger(std::max<std::size_t>(1024, 2 * groupOf.size()), kEmpty);
        groupOf.swap(larger);
        for (const std::uint64_t held : larger) {
            if (held == kEmpty) {
                continue;
            }
            const auto g = static_cast<std::uint32_t>(held);
            std::size_t slot = slotOf(Hash(groups[g].city, Key(groups[g])));
            while (groupOf[slot] != kEmpty) {
                slot = (slot + 1) & (groupOf.size() - 1);
            }
            groupOf[slot] = held;
        }
    }
    const std::uint64_t hash = Hash(city, key);
    const std::uint64_t high = hash & 0xFFFFFFFF00000000u;
    std::size_t slot = slotOf(hash);
    for (; groupOf[slot] != kEmpty; slot = (slot + 1) & (groupOf.size() - 1)) {
        const auto g = static_cast<std::uint32_t>(groupOf[slot]);
        if ((groupOf[slot] & 0xFFFFFFFF00000000u) == high && groups[g].city == city &&
            Key(groups[g]) == key) {
            return g;
        }
    }
    const auto g = static_cast<std::uint32_t>(groups.size());
    groupOf[slot] = high | g;
    Group group;
    group.city = city;
    group.keyStart = static_cast<std::uint32_t>(keys.size());
    group.keyLength = static_cast<std::uint32_t>(key.size());
    keys += key;
    groups.push_back(group);
    cities[city].groups.push_back(g);
    towns.Add(CityTag(city), key, g);
    return g;
}

std::uint64_t AddressFinder::Index::Hash(std::uint32_t city, std::u16string_view key) {
    std::uint64_t hash = 0xcbf29ce484222325u ^ city;
    for (const char16_t c : key) {
        hash = (hash ^ c) * 0x100000001b3u;
    }
    return hash ^ (hash >> 29);
}

void AddressFinder::Index::AddMember(std::uint32_t group, std::uint32_t entry,
                                     std::u16string_view note, std::u16string_view inName) {
    Member member{entry, kNone, kNone};
    if (!note.empty()) {
        member.rule = static_cast<std::uint32_t>(rules.size());
        rules.emplace_back(note);
        cities[groups[group].city].streets =
            cities[groups[group].city].streets || rules.back().OfStreets();
    }
    if (!inName.empty()) {
        member.inName = static_cast<std::uint32_t>(rules.size());
        rules.emplace_back(inName);
    }
    members.push_back(member);
    memberGroups.push_back(group);
}

// The town areas that stand for a rule of the city rather than a place:
// 以下に掲載がない場合, 〇〇一円, 〇〇の次に番地がくる場合.
bool AddressFinder::Index::ReadSpecial(std::uint32_t entry, std::u16string_view cityName,
                                       std::uint32_t city, std::u16string_view town) {
    City& info = cities[city];
    if (town == kUnlisted) {
        if (info.unlisted == kNone) {
            info.unlisted = entry;
        }
        return true;
    }
    const std::u16string_view shortName = WithoutGun(cityName);
    const auto isCity = [&](std::u16string_view name) {
        return name == cityName || name == shortName;
    };
    if (town.ends_with(kWhole) && isCity(town.substr(0, town.size() - kWhole.size()))) {
        if (info.whole == kNone) {
            info.whole = GroupOf(city, {});
        }
        AddMember(info.whole, entry, {});
        return true;
    }
    const std::size_t after = town.find(kAfter);
    const std::size_t comes = town.find(kComes);
    if (after == std::u16string_view::npos || comes == std::u16string_view::npos || comes < after) {
        return false;
    }
    const std::u16string_view name = town.substr(0, after);
    const std::u16string_view numbers =
        town.substr(after + kAfter.size(), comes - after - kAfter.size());
    std::uint32_t group = kNone;
    if (isCity(name)) {
        if (info.whole == kNone) {
            info.whole = GroupOf(city, {});
        }
        group = info.whole;
    } else {
        group = GroupOf(city, AddressKey(name));
    }
    groups[group].needsNumber = true;
    AddMember(group, entry, AddressKey(numbers));
    return true;
}

// A town area by its reading too; a reading that the list writes with
// digits (キタ１ジョウニシ) also as it is said (キタイチジヨウニシ).
void AddressFinder::Index::AddReading(std::uint32_t group, std::u16string_view readingText) {
    AddressKeyInto(ReadingName(readingText), reading_);
    if (const std::size_t chiwari = ChiwariStart(reading_, u"チワリ", u"ダイ");
        chiwari != std::u16string_view::npos) {
        reading_.resize(chiwari);
    }
    if (reading_.empty()) {
        return;
    }
    const std::u16string tag = CityTag(groups[group].city);
    towns.Add(tag, reading_, group | kByReading);
    if (std::none_of(reading_.begin(), reading_.end(), IsKeyDigit)) {
        return;
    }
    said_.clear();
    for (std::size_t pos = 0; pos < reading_.size();) {
        if (const auto value = ReadDigits(reading_, pos)) {
            said_ += NumberReading(*value);
        } else {
            said_ += reading_[pos++];
        }
    }
    towns.Add(tag, said_, group | kByReading);
}

void AddressFinder::Index::Take(const ListAddresses& addresses,
                                const ListAddresses::Record& record) {
    if (record.city >= cities.size()) {
        cities.resize(record.city + 1);
    }
    const std::uint32_t e = record.entry;
    const std::uint32_t city = record.city;
    if (ReadSpecial(e, addresses.CityName(city), city, record.town)) {
        return;
    }
    const TownParts parts = SplitTown(record.town);
    AddressKeyInto(parts.name, name_);
    std::u16string inName;
    if (const std::size_t start = ChiwariStart(name_); start != std::u16string::npos) {
        inName = WithoutAll(name_.substr(start), std::u16string_view(name_).substr(0, start));
        name_.resize(start);
    }
    const std::uint32_t group = GroupOf(city, name_);
    AddressKeyInto(parts.note, note_);
    AddMember(group, e, note_, inName);
    AddReading(group, record.townReading);
}

void AddressFinder::Index::Finish() {
    cities.resize(list->CityCount());
    for (std::uint32_t p = 0; p < list->PrefectureCount(); ++p) {
        const std::u16string_view name = list->PrefectureName(p);
        const std::u16string reading = AddressKey(list->PrefectureReading(p));
        prefectures.Add(AddressKey(name), p);
        prefectures.Add(AddressKey(ShortPrefecture(name)), p);
        prefectures.Add(reading, p);
        prefectures.Add(ShortPrefectureReading(name, reading), p);
    }
    for (std::uint32_t c = 0; c < list->CityCount(); ++c) {
        const std::u16string_view name = list->CityName(c);
        const std::u16string reading = AddressKey(list->CityReading(c));
        cityKeys.Add(AddressKey(name), c);
        cityKeys.Add(AddressKey(WithoutGun(name)), c);
        cityKeys.Add(AddressKey(WithoutWard(name)), c);
        cityKeys.Add(reading, c);
        cityKeys.Add(ReadingWithoutGun(name, reading), c);
    }
    SortMembers();
    prefectures.Seal();
    cityKeys.Seal();
    towns.Seal();
    townRanges.reserve(cities.size());
    for (std::uint32_t c = 0; c < cities.size(); ++c) {
        townRanges.push_back(towns.Narrow(CityTag(c)));
    }
    FindBuildings();
    groupOf = {};
    memberGroups = {};
}

// The members by group, each group's in list order.
void AddressFinder::Index::SortMembers() {
    std::vector<std::uint32_t> first(groups.size() + 1, 0);
    for (const std::uint32_t group : memberGroups) {
        ++first[group + 1];
    }
    for (std::size_t g = 0; g < groups.size(); ++g) {
        first[g + 1] += first[g];
        groups[g].firstMember = first[g];
        groups[g].memberCount = first[g + 1] - first[g];
    }
    std::vector<Member> sorted(members.size());
    for (std::size_t m = 0; m < members.size(); ++m) {
        sorted[first[memberGroups[m]]++] = members[m];
    }
    members = std::move(sorted);
    for (Group& group : groups) {
        const auto own = Members(group);
        group.oneCode = std::all_of(own.begin(), own.end(), [&](const Member& m) {
            return list->Code(m.entry) == list->Code(own.front().entry);
        });
    }
}

// A building with a code for each floor is a town area of its own in the
// list (西新宿新宿エルタワー（１５階）) that begins with the name of the town
// area it stands in (西新宿): people write its name after the number.
void AddressFinder::Index::FindBuildings() {
    for (std::uint32_t g = 0; g < groups.size(); ++g) {
        const Group& building = groups[g];
        const auto own = Members(building);
        const std::u16string_view key = Key(building);
        if (key.empty() || std::none_of(own.begin(), own.end(),
                                        [&](const Member& m) { return Rule(m.rule).OfFloors(); })) {
            continue;
        }
        std::uint32_t parent = kNone;
        std::size_t parentLength = 0;
        towns.ForEachPrefix(townRanges[building.city], key,
                            [&](std::size_t length, std::uint32_t other) {
                                if ((other & kByReading) == 0 && length < key.size() &&
                                    groups[other].keyLength == length && length > parentLength) {
                                    parent = other;
                                    parentLength = length;
                                }
                            });
        if (parent != kNone) {
            buildings[parent].push_back({key.substr(parentLength), g});
        }
    }
}

// One search: every reading of the written text, the best kept.
class AddressFinder::Search {
  public:
    Search(const Index& index, std::u16string_view text) : index_(index), text_(text) {}

    FindAnswer Run() {
        MatchCities(0, kNone, false);
        index_.prefectures.ForEachPrefix(
            index_.prefectures.All(), text_,
            [&](std::size_t length, std::uint32_t p) { MatchCities(length, p, true); });
        return Answer();
    }

    // Where the best reading is: the town area found, or (kCityPlace) the
    // city outside its town areas; kNone for no city.
    std::uint32_t Place() const {
        if (best_.reading.level >= kWholeCity && best_.group != kNone) {
            return best_.group;
        }
        return best_.city == kNone ? kNone : Index::kCityPlace | best_.city;
    }
    // Characters of the text that the best reading took for the place.
    std::size_t ReadLength() const { return best_.reading.length; }
    // The entry of the list that the best reading gives first.
    std::uint32_t FirstEntry() const {
        const auto it = std::find_if(best_.entries.begin(), best_.entries.end(),
                                     [](std::uint32_t e) { return (e & kOffice) == 0; });
        return it == best_.entries.end() ? kNone : *it;
    }

  private:
    // How a town area was read from the text; the better reading wins.
    struct Reading {
        int level = kNothing;
        std::size_t length = 0;      // characters of the text read
        bool byName = true;          // by the town area's name, not its reading
        std::size_t cityLength = 0;  // a ward named beats its city alone
        bool prefecture = false;     // the prefecture written
        auto Rank() const { return std::tuple(level, length, byName, cityLength, prefecture); }
    };
    struct Outcome {
        Reading reading;
        FindKind kind = FindKind::None;
        std::vector<std::uint32_t> entries;
        std::uint32_t group = kNone;  // the town area read (the first of equals)
        std::uint32_t city = kNone;
    };
    // The town areas that one way of reading found, equally long: those
    // found by name before those found by reading (よしわら is a town area's
    // name, and 吉原's reading).
    struct Found {
        std::size_t length = 0;
        bool byName = false;
        std::vector<std::uint32_t> groups;

        void Add(std::size_t at, std::uint32_t value) {
            const bool name = (value & kByReading) == 0;
            const std::uint32_t group = value & ~kByReading;
            if (at < length) {
                return;
            }
            if (at > length) {
                length = at;
                byName = false;
                groups.clear();
            }
            if (std::find(groups.begin(), groups.end(), group) != groups.end()) {
                return;
            }
            if (name && !byName) {
                groups.insert(groups.begin(), group);
                byName = true;
            } else {
                groups.push_back(group);
            }
        }
    };

    void MatchCities(std::size_t start, std::uint32_t prefecture, bool written) {
        start += Separators(text_.substr(start));
        const std::u16string_view rest = text_.substr(start);
        std::vector<std::pair<std::uint32_t, std::size_t>> found;
        bool elsewhere = false;
        index_.cityKeys.ForEachPrefix(
            index_.cityKeys.All(), rest, [&](std::size_t length, std::uint32_t city) {
                if (prefecture != kNone && index_.list->CityPrefecture(city) != prefecture) {
                    elsewhere = true;
                    return;
                }
                const auto it = std::find_if(found.begin(), found.end(),
                                             [city](const auto& f) { return f.first == city; });
                if (it == found.end()) {
                    found.emplace_back(city, length);
                } else {
                    it->second = std::max(it->second, length);
                }
            });
        // The longest city name: 札幌市中央区, not 札幌市 and its wards.
        std::size_t longest = 0;
        for (const auto& f : found) {
            longest = std::max(longest, f.second);
        }
        for (const auto& [city, length] : found) {
            if (length < longest) {
                continue;
            }
            Reading reading;
            reading.cityLength = length;
            reading.prefecture = written;
            MatchTown(city, start + length, reading);
        }
        // A city of another prefecture than the one written (a slip of the
        // pen): read as if no prefecture were written.
        if (found.empty() && elsewhere) {
            MatchCities(start, kNone, false);
        }
    }

    void MatchTown(std::uint32_t city, std::size_t start, Reading reading) {
        std::u16string_view rest = text_.substr(start);
        rest.remove_prefix(Separators(rest));
        const std::u16string_view town = WithoutAza(rest);
        const std::size_t read = text_.size() - town.size();
        const PrefixTable::Range& tag = index_.townRanges[city];
        const Index::City& info = index_.cities[city];
        bool found = false;
        const auto street = FindStreet(town, !info.streets);
        if (street && street->end < town.size()) {
            found =
                Named(tag, town.substr(street->end), read + street->end, street->street, reading);
        }
        found = Named(tag, town, read, {}, reading) || found;
        // 字 between a town area and its part (前沢字七日町裏) where the list
        // writes them as one name (前沢七日町裏).
        if (const std::size_t aza = town.find(u'字');
            aza != std::u16string_view::npos && aza > 0 && aza < kFurthestTown) {
            std::u16string joined(town.substr(0, aza));
            joined += town.substr(aza + 1);
            found = Named(tag, joined, read, {}, reading, aza) || found;
        }
        if (found || WithoutLead(city, town, read, reading) ||
            TownStart(tag, town, read, reading) || LaterInText(tag, town, read, reading)) {
            return;
        }
        reading.length = read;
        if (info.whole != kNone &&
            (!index_.groups[info.whole].needsNumber || (!town.empty() && IsKeyDigit(town[0])))) {
            reading.level = kWholeCity;
            Offer(reading, info.whole, town, {});
            return;
        }
        Outcome outcome;
        outcome.reading = reading;
        outcome.city = city;
        const FindKind office = NamedOffices(
            Index::kCityPlace | city, town, [](const Index::Office&) { return true; },
            outcome.entries);
        outcome.kind = office == FindKind::None ? FindKind::City : office;
        if (info.unlisted != kNone) {
            outcome.entries.push_back(info.unlisted);
        }
        outcome.reading.level =
            office != FindKind::None || info.unlisted != kNone ? kCityCode : kCityOnly;
        Keep(std::move(outcome));
    }

    // The town areas whose name (or reading) the text begins with, the
    // longest.
    // `removed` is where one character of the text was taken out of `town`
    // (found beyond it, the name covers one more of the text).
    bool Named(const PrefixTable::Range& tag, std::u16string_view town, std::size_t read,
               std::u16string_view street, Reading reading,
               std::size_t removed = std::u16string_view::npos) {
        Found found;
        index_.towns.ForEachPrefix(tag, town, [&](std::size_t length, std::uint32_t value) {
            if (EndsWell(town, length) &&
                (removed == std::u16string_view::npos || length > removed)) {
                found.Add(length, value);
            }
        });
        reading.level = kTownName;
        reading.length = read + found.length + (removed == std::u16string_view::npos ? 0 : 1);
        reading.byName = found.byName;
        for (const std::uint32_t g : found.groups) {
            Offer(reading, g, town.substr(found.length), street);
        }
        return !found.groups.empty();
    }

    // A town area whose name ends with what the text begins with (三栄町 for
    // 四谷三栄町), the longest such ending of at least two characters.
    bool WithoutLead(std::uint32_t city, std::u16string_view town, std::size_t read,
                     Reading reading) {
        std::size_t best = 2;
        std::vector<std::uint32_t> groups;
        for (const std::uint32_t g : index_.cities[city].groups) {
            const std::u16string_view key = index_.Key(index_.groups[g]);
            for (std::size_t lead = 1; lead < key.size() && key.size() - lead >= best; ++lead) {
                const std::u16string_view ending = key.substr(lead);
                // The whole written name: 本庄 is no ending of 本庄町本庄 in 本庄町１.
                if (!town.starts_with(ending) || !EndsWell(town, ending.size()) ||
                    (ending.size() < town.size() && IsNameCharacter(town[ending.size()]) &&
                     !StartsWithNumber(town.substr(ending.size())))) {
                    continue;
                }
                if (ending.size() > best) {
                    best = ending.size();
                    groups.clear();
                }
                groups.push_back(g);
                break;
            }
        }
        reading.level = kWithoutLead;
        reading.length = read + best;
        for (const std::uint32_t g : groups) {
            Offer(reading, g, town.substr(best), {});
        }
        return !groups.empty();
    }

    // The written name, up to its first number, begins the names of town
    // areas but is none itself (鴨島町 of 鴨島町鴨島 and 鴨島町知恵島): all of
    // them, by the longest start of at least two characters that they share.
    bool TownStart(const PrefixTable::Range& tag, std::u16string_view town, std::size_t read,
                   Reading reading) {
        std::size_t name = 0;
        while (name < town.size() && name < kFurthestTown && IsNameCharacter(town[name])) {
            ++name;
        }
        for (std::size_t length = name; length >= 2; --length) {
            std::vector<std::uint32_t> groups;
            index_.towns.ForEachStarting(tag, town.substr(0, length), [&](std::uint32_t value) {
                if ((value & kByReading) == 0 &&
                    std::find(groups.begin(), groups.end(), value) == groups.end()) {
                    groups.push_back(value);
                }
            });
            if (groups.empty()) {
                continue;
            }
            // In the list's order: there is no better guess at the likeliest.
            std::sort(groups.begin(), groups.end(), [this](std::uint32_t a, std::uint32_t b) {
                return index_.groups[a].firstMember < index_.groups[b].firstMember;
            });
            reading.level = kTownStart;
            reading.length = read + length;
            for (const std::uint32_t g : groups) {
                Offer(reading, g, town.substr(length), {});
            }
            return true;
        }
        return false;
    }

    // A town area's name after words that name none (大字長野元善町: 元善町),
    // before any house number.
    bool LaterInText(const PrefixTable::Range& tag, std::u16string_view town, std::size_t read,
                     Reading reading) {
        const std::size_t furthest = std::min(town.size(), kFurthestTown);
        for (std::size_t skip = 1; skip < furthest; ++skip) {
            if (HouseNumberAt(town, skip - 1)) {
                return false;
            }
            const std::u16string_view later = town.substr(skip);
            Found found;
            index_.towns.ForEachPrefix(tag, later, [&](std::size_t length, std::uint32_t value) {
                if (length >= 2 && EndsWell(later, length)) {
                    found.Add(length, value);
                }
            });
            if (found.groups.empty()) {
                continue;
            }
            reading.level = kLaterInText;
            reading.length = read + skip + found.length;
            reading.byName = found.byName;
            for (const std::uint32_t g : found.groups) {
                Offer(reading, g, later.substr(found.length), {});
            }
            return true;
        }
        return false;
    }

    // The building of a town area that the address names after its number
    // (西新宿１－６－１新宿エルタワー１５階), and the text after its name.
    std::uint32_t Building(std::uint32_t g, const WrittenTail& tail,
                           std::u16string_view& after) const {
        std::u16string_view named = tail.AfterNumbers();
        while (!named.empty() && (named.front() == u'(' || named.front() == u'、' ||
                                  named.front() == u'・' || named.front() == u',')) {
            named.remove_prefix(1);
        }
        std::uint32_t building = kNone;
        std::size_t longest = 0;
        for (const Index::Building& b : index_.Buildings(g)) {
            if (named.starts_with(b.name) && b.name.size() > longest) {
                longest = b.name.size();
                building = b.group;
            }
        }
        if (building != kNone) {
            after = named.substr(longest);
        }
        return building;
    }

    // The entries of a town area that the rest of the text picks.
    void Offer(const Reading& reading, std::uint32_t g, std::u16string_view tailText,
               std::u16string_view street) {
        const Index::Group* group = &index_.groups[g];
        std::u16string_view afterBuilding = tailText;
        WrittenTail tail(tailText);
        const std::uint32_t building = Building(g, tail, afterBuilding);
        if (building != kNone) {
            g = building;
            group = &index_.groups[g];
            tail = WrittenTail(afterBuilding);
        }
        Outcome outcome;
        outcome.reading = reading;
        outcome.group = g;
        outcome.city = group->city;
        const FindKind office = NamedOffices(
            g, tailText,
            [&](const Index::Office& o) { return !Contradicts(*group, o.area, tail, street); },
            outcome.entries);
        std::vector<std::uint32_t> picked;
        std::vector<std::uint32_t> unknown;
        std::vector<std::uint32_t> rest;
        std::vector<const Index::Member*> members;
        std::vector<std::uint32_t> named;
        const auto groupMembers = index_.Members(*group);
        for (const Index::Member& member : groupMembers) {
            const TownRule& inNameRule = index_.Rule(member.inName);
            const Verdict inName =
                inNameRule.TakesTheRest() ? Verdict::Unknown : inNameRule.Judge(tail, street);
            if (inName != Verdict::No) {
                members.push_back(&member);
            }
            if (inName == Verdict::Yes) {
                named.push_back(member.entry);
            }
        }
        if (members.empty()) {
            for (const Index::Member& member : groupMembers) {
                members.push_back(&member);
            }
        }
        for (const Index::Member* const member : members) {
            const TownRule& rule = index_.Rule(member->rule);
            if (rule.TakesTheRest()) {
                rest.push_back(member->entry);
                continue;
            }
            switch (rule.Judge(tail, street)) {
                case Verdict::Yes:
                    picked.push_back(member->entry);
                    break;
                case Verdict::Unknown:
                    unknown.push_back(member->entry);
                    break;
                case Verdict::No:
                    break;
            }
        }
        // Several sub-areas named (増幌 and 増幌浜 in 増幌浜): the longest.
        if (picked.size() > 1 && !OneCode(picked)) {
            std::size_t longest = 0;
            for (const Index::Member* const member : members) {
                longest = std::max(longest, index_.Rule(member->rule).NamedLength(tail));
            }
            if (longest > 0) {
                std::erase_if(picked, [&](std::uint32_t entry) {
                    const auto it =
                        std::find_if(members.begin(), members.end(),
                                     [&](const Index::Member* m) { return m->entry == entry; });
                    return index_.Rule((*it)->rule).NamedLength(tail) < longest;
                });
            }
        }
        if (group->needsNumber && tail.NumberCount() == 0) {
            picked.clear();
            rest.clear();
        }
        // The 地割 of the name picks one code whatever the note says.
        if (OneCode(named) && members.size() == named.size()) {
            picked = named;
            unknown.clear();
            rest.clear();
        }
        bool decided = true;
        if (picked.empty() && unknown.empty() && !rest.empty()) {
            picked = rest;
        } else if (picked.empty()) {
            decided = false;
            picked = rest;
            picked.insert(picked.end(), unknown.begin(), unknown.end());
            if (picked.empty()) {
                // What the address says after the town area fits no note.
                for (const Index::Member* const member : members) {
                    picked.push_back(member->entry);
                }
                const std::uint32_t unlisted = index_.cities[group->city].unlisted;
                if (unlisted != kNone) {
                    picked.push_back(unlisted);
                }
            }
        }
        outcome.entries.insert(outcome.entries.end(), picked.begin(), picked.end());
        const bool oneCode = OneCode(picked);
        if (office != FindKind::None) {
            outcome.kind = office;
        } else if (oneCode && group->oneCode && (decided || !unknown.empty() || !rest.empty())) {
            outcome.kind = FindKind::One;
        } else if (oneCode && decided) {
            outcome.kind = FindKind::Note;
        } else {
            outcome.kind = FindKind::Candidates;
        }
        Keep(std::move(outcome));
    }

    // The offices of a place whose name the text holds (and that `fits`),
    // added to `entries`: those whose rest of address the text writes too
    // first, then the longest name first.
    // Returns One for an office named, Candidates for several named alike
    // (one name, one address, several codes), None for no office.
    template <class Fits>
    FindKind NamedOffices(std::uint32_t place, std::u16string_view text, Fits fits,
                          std::vector<std::uint32_t>& entries) const {
        const std::size_t first = entries.size();
        for (const std::uint32_t office : index_.OfficesNamed(text)) {
            const Index::Office& o = index_.offices[office];
            if (o.place == place && fits(o)) {
                entries.push_back(kOffice | office);
            }
        }
        const auto rank = [&](std::uint32_t entry) {
            const Index::Office& o = index_.offices[entry & ~kOffice];
            return std::tuple(!o.rest.empty() && text.find(o.rest) != std::u16string_view::npos,
                              o.nameKey.size());
        };
        std::stable_sort(entries.begin() + static_cast<std::ptrdiff_t>(first), entries.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return rank(a) > rank(b); });
        if (entries.size() == first) {
            return FindKind::None;
        }
        const bool alike = entries.size() > first + 1 &&
                           rank(entries[first]) == rank(entries[first + 1]) &&
                           CodeOf(entries[first]) != CodeOf(entries[first + 1]);
        return alike ? FindKind::Candidates : FindKind::One;
    }

    // Whether the written address says that it is not in the entry's part
    // of the town area (an office of 北一条西２０丁目 named after 北１条西２丁目).
    bool Contradicts(const Index::Group& group, std::uint32_t entry, const WrittenTail& tail,
                     std::u16string_view street) const {
        for (const Index::Member& member : index_.Members(group)) {
            if (member.entry == entry) {
                return index_.Rule(member.rule).Judge(tail, street) == Verdict::No ||
                       index_.Rule(member.inName).Judge(tail, street) == Verdict::No;
            }
        }
        return false;
    }

    std::string_view CodeOf(std::uint32_t entry) const {
        return (entry & kOffice) != 0 ? std::string_view(index_.offices[entry & ~kOffice].code)
                                      : index_.list->Code(entry);
    }

    // Whether the entries hold one code only (none for no entry).
    bool OneCode(const std::vector<std::uint32_t>& entries) const {
        return !entries.empty() &&
               std::all_of(entries.begin(), entries.end(), [&](std::uint32_t entry) {
                   return CodeOf(entry) == CodeOf(entries.front());
               });
    }

    // Keeps the better of two readings; two equally good ones of different
    // town areas leave their codes as candidates.
    void Keep(Outcome outcome) {
        if (outcome.reading.Rank() > best_.reading.Rank()) {
            best_ = std::move(outcome);
            return;
        }
        if (outcome.reading.Rank() < best_.reading.Rank() || outcome.reading.level <= kCityOnly) {
            return;
        }
        for (const std::uint32_t entry : outcome.entries) {
            if (std::find(best_.entries.begin(), best_.entries.end(), entry) ==
                best_.entries.end()) {
                best_.entries.push_back(entry);
            }
        }
        if (!OneCode(best_.entries)) {
            best_.kind = FindKind::Candidates;
        }
    }

    std::string AddressOf(std::uint32_t entry) const {
        if ((entry & kOffice) == 0) {
            return index_.list->Address(entry);
        }
        // As the code lookup shows an office: its address, a full-width
        // space, its name.
        const Index::Office& office = index_.offices[entry & ~kOffice];
        std::string shown = WideToUtf8(office.address);
        shown += "\u3000";
        AppendWideAsUtf8(office.name, shown);
        return shown;
    }

    FindAnswer Answer() const {
        FindAnswer answer;
        if (best_.entries.empty()) {
            return answer;
        }
        answer.kind = best_.kind;
        for (const std::uint32_t entry : best_.entries) {
            const std::string_view code = CodeOf(entry);
            const bool seen = std::any_of(answer.candidates.begin(), answer.candidates.end(),
                                          [&](const FoundAddress& f) { return f.code == code; });
            if (!seen) {
                answer.candidates.push_back({std::string(code), AddressOf(entry)});
            }
        }
        answer.code = answer.candidates.front().code;
        answer.address = answer.candidates.front().address;
        return answer;
    }

    const Index& index_;
    std::u16string_view text_;
    Outcome best_;
};

AddressFinder::AddressFinder(const TStringList& nationalList) : index_(std::make_unique<Index>()) {
    Index& index = *index_;
    index.list = std::make_unique<const ListAddresses>(
        nationalList,
        [&index](const ListAddresses& addresses, const ListAddresses::Record& record) {
            index.Take(addresses, record);
        });
    index.Finish();
}

AddressFinder::~AddressFinder() = default;

FindAnswer AddressFinder::Find(std::u16string_view written) const {
    const std::u16string key = FindKey(written);
    return Search(*index_, WithoutCode(key)).Run();
}

FindAnswer AddressFinder::FindUtf8(std::string_view written) const {
    return Find(Utf8ToWide(written.substr(0, kLongestWritten * 3)));
}

void AddressFinder::AddOffice(std::string_view code, std::u16string_view name,
                              std::u16string_view address) {
    Index::Office office;
    office.code = code;
    office.name = name;
    office.address = address;
    index_->offices.push_back(std::move(office));
}

std::vector<std::uint32_t> AddressFinder::Index::OfficesNamed(std::u16string_view text) const {
    std::vector<std::uint32_t> named;
    // Within the reading of an office's own address, no office is named.
    if (offices.empty() || readingOffice) {
        return named;
    }
    for (; officesNamed < offices.size(); ++officesNamed) {
        Office& office = offices[officesNamed];
        office.nameKey = AddressKey(office.name);
        if (office.nameKey.size() >= 2) {
            officesByName[NameStart(office.nameKey[0], office.nameKey[1])].push_back(
                static_cast<std::uint32_t>(officesNamed));
        }
    }
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const auto it = officesByName.find(NameStart(text[i], text[i + 1]));
        if (it == officesByName.end()) {
            continue;
        }
        for (const std::uint32_t o : it->second) {
            Office& office = offices[o];
            if (text.substr(i).starts_with(office.nameKey) &&
                std::find(named.begin(), named.end(), o) == named.end()) {
                ReadOffice(office);
                named.push_back(o);
            }
        }
    }
    return named;
}

// The office belongs where its address is read.
void AddressFinder::Index::ReadOffice(Office& office) const {
    if (office.read) {
        return;
    }
    office.read = true;
    readingOffice = true;
    const std::u16string key = FindKey(office.address);
    const std::u16string_view text = WithoutCode(key);
    Search search(*this, text);
    search.Run();
    readingOffice = false;
    office.place = search.Place();
    office.area = search.FirstEntry();
    office.rest = text.substr(std::min(search.ReadLength(), text.size()));
}

const ListAddresses& AddressFinder::Addresses() const {
    return *index_->list;
}
