/*
 * Builds flat key texts from the national list once, then answers each search by scanning them.
 * The constructor's callback appends each entry's address key (with its note in parentheses) to
 * names_, and its reading's key to readings_, each ended by a NUL. Alongside, it records where
 * each entry starts, where its town name ends, and which TownRule its note became. Search keys the
 * written part and marks entries in up to three passes: names, readings for a part without kanji,
 * and a name-plus-number pass checked against the notes. It then counts every marked entry and
 * copies the first `limit` in list order.
 */
#include "AddressSearch.h"

#include <algorithm>
#include <utility>

#include "platform/AnsiString.h"
#include "postal/AddressText.h"

namespace {

// Stands in ruleOf_ for an entry that has no note.
constexpr std::uint32_t kNoRule = UINT32_MAX;
// No part is longer: a search box holds a few words.
constexpr std::size_t kLongestPart = 256;

// The current end of a key text, recorded as the offset where the next entry starts or a town name
// ends.
std::uint32_t Offset(const std::u16string& text) {
    return static_cast<std::uint32_t>(text.size());
}

// Where a number at the end of the part starts (北１条西２０, 北１条西２０丁目),
// or npos.
std::size_t TrailingNumber(std::u16string_view part) {
    // The key is already folded, so digits are ASCII here. For example, 北1条西20丁目 loses 丁目 and
    // returns the index of 2. A part that is only a number ("20") returns npos because nothing
    // names a town before it.
    std::size_t end = part.size();
    // Only the first counter that ends the part is removed, so 丁目 must come before 丁 and 番地 before
    // 番.
    for (const std::u16string_view counter : {u"丁目", u"丁", u"番地", u"番", u"-"}) {
        if (part.ends_with(counter)) {
            end -= counter.size();
            break;
        }
    }
    std::size_t start = end;
    while (start > 0 && IsKeyDigit(part[start - 1])) {
        --start;
    }
    return start == end || start == 0 ? std::u16string_view::npos : start;
}

// A key without kanji may be a reading, so Search also scans the reading keys; hiragana are
// already katakana in key form.
bool OfKana(std::u16string_view part) {
    return std::none_of(part.begin(), part.end(), IsKanji);
}

}  // namespace

// Search reads entry e's data at index e of every vector, so the callback's calls must come in the
// list's entry order.
AddressSearch::AddressSearch(const TStringList& nationalList) {
    // Reused across records so that their buffers are kept.
    std::u16string text;
    std::u16string key;
    const auto take = [&](const ListAddresses& list, const ListAddresses::Record& record) {
        const TownParts town = SplitTown(record.town);
        text = list.PrefectureName(record.prefecture);
        text += list.CityName(record.city);
        text += town.name;
        // The end is recorded before the note is appended, so a part checked with a tail must end
        // at the town name itself.
        nameStarts_.push_back(Offset(names_));
        AddressKeyInto(text, key);
        names_ += key;
        nameEnds_.push_back(Offset(names_));
        ruleOf_.push_back(kNoRule);
        // The note follows in parentheses so that a part naming something in the note still finds
        // the entry; ruleOf_ then points at its rule.
        if (!town.note.empty()) {
            AddressKeyInto(town.note, key);
            names_ += u'(';
            names_ += key;
            names_ += u')';
            ruleOf_.back() = static_cast<std::uint32_t>(rules_.size());
            rules_.emplace_back(key);
        }
        // The fold turns every character up to U+0020 into a space, so keys never hold a NUL, and
        // no found part can run across two entries.
        names_ += u'\0';

        text = list.PrefectureReading(record.prefecture);
        text += list.CityReading(record.city);
        text += ReadingName(record.townReading);
        readingStarts_.push_back(Offset(readings_));
        AddressKeyInto(text, key);
        readings_ += key;
        readings_ += u'\0';
    };
    list_ = std::make_unique<const ListAddresses>(nationalList, take);
    // A last start after the final entry, so upper_bound in Mark always finds a next start, and
    // *next is valid for a hit in the last entry.
    nameStarts_.push_back(Offset(names_));
    readingStarts_.push_back(Offset(readings_));
}

void AddressSearch::Mark(const std::u16string& keys, const std::vector<std::uint32_t>& starts,
                         std::u16string_view part, const WrittenTail* tail,
                         std::vector<std::uint8_t>& marked) const {
    // upper_bound finds the first start after the hit, and the entry before it holds the hit. With
    // starts {0, 12, 30}, a hit at 15 gives next = 30 and entry 1.
    const std::u16string_view text = keys;
    for (std::size_t pos = text.find(part); pos != std::u16string_view::npos;
         pos = text.find(part, pos)) {
        const auto next = std::upper_bound(starts.begin(), starts.end(), pos);
        const auto entry = static_cast<std::size_t>(next - starts.begin()) - 1;
        bool takes = true;
        if (tail != nullptr) {
            // The part must end the town area's name, and its number must be
            // one that the entry's note takes as a 丁目.
            const std::uint32_t rule = ruleOf_[entry];
            takes = pos + part.size() == nameEnds_[entry] &&
                    (rule == kNoRule || rules_[rule].TakesTheRest() ||
                     rules_[rule].Judge(*tail, {}) == Verdict::Yes);
        }
        if (takes) {
            marked[entry] = 1;
            // Jumping to the next entry's start counts each entry once. A rejected hit moves one
            // unit on, since a later one in the same entry may still end its town name.
            pos = *next;  // one finding is enough for an entry
        } else {
            ++pos;
        }
    }
}

AddressSearch::Result AddressSearch::Search(std::u16string_view part, std::size_t limit) const {
    Result result;
    // The part is cut to kLongestPart units before keying.
    const std::u16string key = AddressKey(part.substr(0, kLongestPart));
    // Spaces that are not between digits are dropped by the fold, so a blank part keys to empty.
    if (key.empty()) {
        return result;
    }
    // One byte per entry; the passes only set bytes, so an entry found by several passes counts
    // once.
    std::vector<std::uint8_t> marked(list_->Count(), 0);
    Mark(names_, nameStarts_, key, nullptr, marked);
    if (OfKana(key)) {
        Mark(readings_, readingStarts_, key, nullptr, marked);
    }
    // For example, 北1条西20 splits into 北1条西, which must end a town name, and tail 20, which that
    // entry's note must let through.
    if (const std::size_t number = TrailingNumber(key); number != std::u16string_view::npos) {
        const WrittenTail tail(std::u16string_view(key).substr(number));
        Mark(names_, nameStarts_, std::u16string_view(key).substr(0, number), &tail, marked);
    }
    // total counts every marked entry, so it can exceed rows.size() when more than `limit` match.
    for (std::size_t e = 0; e < marked.size(); ++e) {
        if (marked[e] == 0) {
            continue;
        }
        ++result.total;
        if (result.rows.size() < limit) {
            result.rows.push_back({std::string(list_->Code(e)), list_->Address(e)});
        }
    }
    return result;
}

AddressSearch::Result AddressSearch::SearchUtf8(std::string_view part, std::size_t limit) const {
    // A UTF-8 character takes at most four bytes, so this byte cap still leaves at least
    // kLongestPart characters of a long input for Search's own cap.
    return Search(Utf8ToWide(part.substr(0, kLongestPart * 4)), limit);
}
