// How right the address finder is on addresses as Japan Post itself writes
// them: every office of the offices' list (JIGYOSYO.CSV, fields 3 to 6) against
// the national list's code for its town area, and every town area of the
// national list written as its reading. The code expected is found by a plain
// reading of the two lists' own fields, apart from the finder. The figures are
// printed, one line each; NUPIKA_ACCURACY_MISSES=1 prints the misses too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/AnsiString.h"
#include "platform/StringList.h"
#include "postal/AddressFinder.h"
#include "support/TestSupport.h"

namespace {

// ---------------------------------------------------------------------------
// The two lists, read plainly.

struct ListRow {
    // Filled by ReadNationalList from fixed columns counted from zero: the code from column 2, the
    // readings from columns 3 to 5 and the names from columns 6 to 8. The town may hold several
    // source lines joined, while the readings keep only the first line's.
    std::u16string code, prefecture, city, town, prefectureReading, cityReading, townReading;
};

// Splits one CSV line with the string list's comma-text parser and copies the fields out in order,
// so callers can index columns by position.
std::vector<std::u16string> Fields(const std::u16string& line) {
    TStringList fields;
    fields.SetCommaText(line);
    std::vector<std::u16string> out;
    for (int i = 0; i < fields.Count(); ++i) {
        out.push_back(fields.Strings(i));
    }
    return out;
}

// Net count of full-width open brackets minus close ones. A positive value means the town name is
// still open and continues on the next line. For example, 「大通西（１〜１９丁目」 gives 1.
int OpenBrackets(std::u16string_view text) {
    int depth = 0;
    for (const char16_t c : text) {
        depth += c == u'（' ? 1 : c == u'）' ? -1 : 0;
    }
    return depth;
}

// Japan Post's code page 932 list writes a long town area over several lines
// of one code; they are joined here.
std::vector<ListRow> ReadNationalList(const std::string& path, Unmarked unmarked = Unmarked::Ansi) {
    // Lines are decoded as `unmarked` says for a file without a mark. Ansi is used for the code
    // page 932 list and Utf8OrAnsi for the UTF-8 edition.
    TStringList lines;
    lines.LoadFromFile(path, unmarked);
    std::vector<ListRow> rows;
    for (int i = 0; i < lines.Count(); ++i) {
        const auto f = Fields(lines.Strings(i));
        // Rows with fewer than nine fields have no town column and are dropped.
        if (f.size() < 9) {
            continue;
        }
        // A continuation line carries the same code, and the previous town still has an open
        // bracket. Only its town field is appended, so the readings of continuation lines are
        // lost.
        if (!rows.empty() && rows.back().code == f[2] && OpenBrackets(rows.back().town) > 0) {
            rows.back().town += f[8];
            continue;
        }
        // A new row, with the names reordered from columns 6 to 8 and the readings from columns 3
        // to 5.
        rows.push_back({f[2], f[6], f[7], f[8], f[3], f[4], f[5]});
    }
    return rows;
}

// One line of the offices' list: its code, name and the four address parts.
struct Office {
    std::u16string code, name, prefecture, city, town, rest;
};

// Loaded with the string list's default decoding. Column 7 becomes the code, column 2 the name and
// columns 3 to 6 the address; lines with fewer than eight fields are dropped.
std::vector<Office> ReadOffices(const std::string& path) {
    TStringList lines;
    lines.LoadFromFile(path);
    std::vector<Office> offices;
    for (int i = 0; i < lines.Count(); ++i) {
        const auto f = Fields(lines.Strings(i));
        if (f.size() >= 8) {
            offices.push_back({f[7], f[2], f[3], f[4], f[5], f[6]});
        }
    }
    return offices;
}

// ---------------------------------------------------------------------------
// The code expected, from the lists' fields.

std::u16string Digits(std::u16string text) {
    // Only full-width digits ０ to ９ change, each to its ASCII digit, one character for one.
    // Indices into the result therefore match indices into the input, which Expect relies on when
    // it cuts `rest`.
    for (char16_t& c : text) {
        if (c >= u'０' && c <= u'９') {
            c = static_cast<char16_t>(u'0' + (c - u'０'));
        }
    }
    return text;
}

// The town area's name without its note. When there is no bracket, find gives npos and the whole
// text is kept.
std::u16string Base(std::u16string_view town) {
    return std::u16string(town.substr(0, town.find(u'（')));
}

// The text inside the last bracket pair, without the brackets. For 「新宿エルタワー（１５階）」 this is 「１５階」. A
// town that does not end with a close bracket has no note.
std::u16string Note(std::u16string_view town) {
    const std::size_t open = town.rfind(u'（');
    if (open == std::u16string_view::npos || !town.ends_with(u'）')) {
        return {};
    }
    return std::u16string(town.substr(open + 1, town.size() - open - 2));
}

// Reads ASCII digits only, so callers convert full-width digits first. No digits, or more than six
// of them, gives nullopt. For example, "35号" gives 35.
std::optional<int> LeadingNumber(std::u16string_view text) {
    std::size_t pos = 0;
    int value = 0;
    while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
        value = value * 10 + (text[pos++] - u'0');
    }
    return pos == 0 || pos > 6 ? std::nullopt : std::optional<int>(value);
}

// The numbers a note of the plain forms covers: 「１〜１９丁目」, 「３丁目」,
// 「１、３、５丁目」, 「１〜２０番地」; empty for any other note.
std::set<int> NoteNumbers(std::u16string note, std::u16string_view unit) {
    // Full-width digits are made ASCII first, so the length check below compares the note against
    // plain decimal text.
    note = Digits(note);
    // A note in any other unit yields an empty set, which Pick treats as a note it cannot read.
    if (!note.ends_with(unit)) {
        return {};
    }
    note.resize(note.size() - unit.size());
    std::set<int> numbers;
    // The loop runs while `pos <= size` so that the piece after the last 、 is read. After the last
    // piece `end` equals the size and `pos` moves past it, which ends the loop.
    for (std::size_t pos = 0; pos <= note.size();) {
        const std::size_t end = std::min(note.find(u'、', pos), note.size());
        const std::u16string piece = note.substr(pos, end - pos);
        // A range may be written with a wave dash 〜 or a full-width tilde ～.
        const std::size_t dash = piece.find_first_of(u"〜～");
        const auto low = LeadingNumber(piece);
        const auto high = dash == std::u16string::npos
                              ? low
                              : LeadingNumber(std::u16string_view(piece).substr(dash + 1));
        // The piece must be exactly "low" or "low〜high" in plain decimal. The lengths are
        // compared: "1〜19" is 1 + 1 + 2 = 4 characters. Leading zeros or extra text make the whole
        // note unreadable.
        if (!low || !high ||
            std::to_string(*low).size() +
                    (dash == std::u16string::npos ? 0 : 1 + std::to_string(*high).size()) !=
                piece.size()) {
            return {};
        }
        // Inclusive range. 「１、３、５丁目」 gives {1, 3, 5}, and 「１〜３丁目」 gives {1, 2, 3}. When high is
        // below low, nothing is added.
        for (int n = *low; n <= *high; ++n) {
            numbers.insert(n);
        }
        pos = end + 1;
    }
    return numbers;
}

// The 丁目 an office's rest of address names, written as such or as the first
// of its numbers (２丁目３－４, ２－３－４).
std::optional<int> WrittenChome(const std::u16string& rest) {
    // With 丁目 written, the digits just before it are taken. 「２丁目３－４」 becomes "2丁目3－4", the walk
    // back stops at index 0, and the result is 2. No digit before 丁目 gives nullopt.
    const std::u16string digits = Digits(rest);
    const std::size_t chome = digits.find(u"丁目");
    if (chome != std::u16string::npos) {
        std::size_t start = chome;
        while (start > 0 && digits[start - 1] >= u'0' && digits[start - 1] <= u'9') {
            --start;
        }
        return LeadingNumber(std::u16string_view(digits).substr(start, chome - start));
    }
    // Without 丁目, a leading number counts as the 丁目 only when a full-width or ASCII hyphen follows
    // it. For "2－3－4" this gives 2, and a lone "35" gives nullopt. The hyphen is found one past
    // the number's decimal length.
    const auto first = LeadingNumber(digits);
    const std::size_t after = std::to_string(first.value_or(0)).size();
    if (first && after < digits.size() && (digits[after] == u'－' || digits[after] == u'-')) {
        return first;
    }
    return std::nullopt;
}

// Any 丁目 in the rest means the leading number is not a 番地, so nothing is returned. Otherwise the
// leading number is the 番地, as in "３５番地" giving 35.
std::optional<int> WrittenBanchi(const std::u16string& rest) {
    const std::u16string digits = Digits(rest);
    if (digits.find(u"丁目") != std::u16string::npos) {
        return std::nullopt;
    }
    return LeadingNumber(digits);
}

// A town field counts as a street description only when it contains 通 and ends in one of the
// listed direction endings, in kana or katakana and with or without a trailing ル or る.
bool IsKyotoStreet(std::u16string_view town) {
    if (town.find(u'通') == std::u16string_view::npos) {
        return false;
    }
    // 東入ル and 東入る are listed beside 東入, since ends_with on 東入 alone would miss them.
    for (const std::u16string_view word : {u"上る", u"下る", u"上ル", u"下ル", u"東入", u"西入",
                                           u"東入ル", u"西入ル", u"東入る", u"西入る"}) {
        if (town.ends_with(word)) {
            return true;
        }
    }
    return false;
}

// Brings both lists' spellings of directions to one form: 上ル becomes 上る, 下ル becomes 下る, and 入ル or
// 入る becomes 入. For example, 「四条上ル」 and 「四条上る」 compare equal afterwards. Every occurrence is
// replaced, not just the first.
std::u16string PlainStreet(std::u16string street) {
    for (const auto& [from, to] : std::vector<std::pair<std::u16string, std::u16string>>{
             {u"上ル", u"上る"}, {u"下ル", u"下る"}, {u"入ル", u"入"}, {u"入る", u"入"}}) {
        for (std::size_t at; (at = street.find(from)) != std::u16string::npos;) {
            street.replace(at, from.size(), to);
        }
    }
    return street;
}

// Unresolved means no town area was found. OneCode means the area has a single code, Picked means
// one of several codes was chosen, and Several means more than one code remains open.
enum class Case { Unresolved, OneCode, Picked, Several };

struct Expected {
    Case kind = Case::Unresolved;
    std::u16string code;             // for OneCode and Picked
    std::set<std::u16string> codes;  // every code of the town area
};

// Indexes the national list by prefecture and city, then by town name without its note. Each name
// maps to the indices of its rows in file order, so all 丁目 or floor rows of one town area share
// one entry.
class Lists {
  public:
    // Rows sharing a base name collect in one vector. For example, 「西新宿（１丁目）」 and 「西新宿（２丁目）」 both
    // go under 「西新宿」.
    Lists(std::vector<ListRow> rows) : rows_(std::move(rows)) {
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const ListRow& row = rows_[i];
            towns_[{row.prefecture, row.city}][Base(row.town)].push_back(i);
        }
    }

    const std::vector<ListRow>& Rows() const { return rows_; }
    // Returns nullptr for an unknown pair. The pointer refers into towns_ and stays valid for as
    // long as the Lists object lives unchanged.
    const std::map<std::u16string, std::vector<std::size_t>>* TownsOf(
        const std::u16string& p, const std::u16string& c) const {
        const auto it = towns_.find({p, c});
        return it == towns_.end() ? nullptr : &it->second;
    }

    // First finds the town area group (Group), then tries a floor code (Floor). It then accepts a
    // single code, and finally tries a choice by 丁目, 番地 or street (Pick). If Pick cannot choose,
    // the case stays Several with every code kept in `codes`.
    Expected Expect(const Office& office) const {
        // An office whose prefecture and city pair is absent from the national list stays
        // Unresolved, which is the default Expected.
        const auto* towns = TownsOf(office.prefecture, office.city);
        if (towns == nullptr) {
            return {};
        }
        std::u16string town = office.town;
        std::u16string rest = office.rest;
        std::u16string street;
        // When the town field is a street description, the town area is the rest up to its first
        // digit and the number part follows. For example, town 「河原町通四条上る」 and rest 「米屋町３８０」 give
        // street 「河原町通四条上る」, town 「米屋町」 and rest 「３８０」. Without any digit, the whole rest becomes
        // the town and the rest becomes empty.
        if (IsKyotoStreet(town)) {
            street = PlainStreet(town);
            const std::size_t digit = Digits(rest).find_first_of(u"0123456789");
            town = rest.substr(0, digit);
            rest = rest.substr(std::min(digit, rest.size()));
        }
        // Group may strip 大字 or 字 from `town` and replaces `rest` with what follows the matched
        // name.
        const std::vector<std::size_t>* group = Group(*towns, town, rest);
        if (group == nullptr) {
            return {};
        }
        Expected expected;
        for (const std::size_t i : *group) {
            expected.codes.insert(rows_[i].code);
        }
        // The floor is tried before the single-code case. A building named in the rest therefore
        // yields its floor's code even when the matched town area itself has only one code.
        if (const auto floor = Floor(*group, rest)) {
            expected.kind = Case::Picked;
            expected.code = *floor;
            return expected;
        }
        if (expected.codes.size() == 1) {
            expected.kind = Case::OneCode;
            expected.code = *expected.codes.begin();
            return expected;
        }
        expected.kind = Case::Several;
        if (auto picked = Pick(*group, rest, street)) {
            expected.kind = Case::Picked;
            expected.code = *picked;
        }
        return expected;
    }

  private:
    // Names compared as the two lists may differ in writing them: ヶ for ケ,
    // and a digit before 番町, 条 or 線 as its kanji (大門７番町, 大門七番町).
    static std::u16string Fold(std::u16string_view text) {
        // Indexed by digit value, so index 0 holds 〇.
        static const std::u16string kanji = u"〇一二三四五六七八九";
        std::u16string out = Digits(std::u16string(text));
        for (std::size_t i = 0; i < out.size(); ++i) {
            // Characters from U+4E00 upward count as kanji here. 「霞が関」 folds to 「霞ケ関」, while a が
            // between kana is left as it is.
            const bool betweenKanji =
                i > 0 && i + 1 < out.size() && out[i - 1] >= 0x4E00 && out[i + 1] >= 0x4E00;
            if (out[i] == u'ヶ' || (out[i] == u'が' && betweenKanji)) {
                out[i] = u'ケ';
            }
            // Only a lone digit, with no digit on either side and something after it, is turned
            // into a kanji. So 「大門7番町」 folds to 「大門七番町」, while 「12条」 keeps its digits.
            const bool single = out[i] >= u'0' && out[i] <= u'9' &&
                                (i == 0 || out[i - 1] < u'0' || out[i - 1] > u'9') &&
                                i + 1 < out.size() && (out[i + 1] < u'0' || out[i + 1] > u'9');
            if (single) {
                const std::u16string_view after = std::u16string_view(out).substr(i + 1);
                if (after.starts_with(u"番町") || after.starts_with(u"番丁") ||
                    after.starts_with(u"条") || after.starts_with(u"線")) {
                    // This replacement is one character for one, so Fold keeps the length of its
                    // input, which Floor relies on when it cuts by name length.
                    out[i] = kanji[static_cast<std::size_t>(out[i] - u'0')];
                }
            }
        }
        return out;
    }

    // The town area that the office's town field (without a leading 大字 or
    // 字) and the rest of its address begin with, the longest name (八街 ほ３５:
    // 八街ほ); else the one town area whose name ends with the town field
    // (三栄町: 四谷三栄町).
    const std::vector<std::size_t>* Group(
        const std::map<std::u16string, std::vector<std::size_t>>& towns, std::u16string& town,
        std::u16string& rest) const {
        // 大字 and 字 are stripped only when the town field with them is not itself a listed name. 大字
        // is tried before 字.
        for (const std::u16string_view aza : {u"大字", u"字"}) {
            if (town.starts_with(aza) && towns.count(town) == 0) {
                town = town.substr(aza.size());
            }
        }
        // The rest's 字 goes with the town area's name: 前沢 字七日町裏 is the
        // list's 前沢七日町裏.
        const std::u16string whole = Fold(town + (rest.starts_with(u"字") ? rest.substr(1) : rest));
        // The town field is folded on its own, so that the name matched must be at least as long
        // as it. A shorter name that happens to be a prefix of the whole address is then not
        // taken.
        const std::u16string folded = Fold(town);
        const std::vector<std::size_t>* longest = nullptr;
        std::size_t length = 0;
        for (const auto& [name, rows] : towns) {
            const std::u16string key = Fold(name);
            // Keeps the longest folded name that the folded town and rest begin with. For 八街 with
            // rest ほ３５, `whole` is "八街ほ35"; both 「八街」 and 「八街ほ」 match, and the longer one wins.
            if (!town.empty() && key.size() >= folded.size() && key.size() > length &&
                whole.starts_with(key)) {
                longest = &rows;
                length = key.size();
            }
        }
        if (longest != nullptr) {
            // The new rest is cut from the folded text, so its digits are ASCII from here on.
            rest = whole.substr(length);
            return longest;
        }
        // The fallback needs a town field of at least two characters and a listed name longer than
        // it that ends with it. A second such name makes the answer ambiguous and returns nullptr.
        // Here the rest is left unchanged.
        const std::vector<std::size_t>* ending = nullptr;
        for (const auto& [name, rows] : towns) {
            if (folded.size() >= 2 && name.size() > folded.size() && Fold(name).ends_with(folded)) {
                if (ending != nullptr) {
                    return nullptr;
                }
                ending = &rows;
            }
        }
        return ending;
    }

    // A building with a code for each floor, named after the house number
    // (西新宿 １－６－１新宿エルタワー１５階): its floor's code.
    std::optional<std::u16string> Floor(const std::vector<std::size_t>& group,
                                        const std::u16string& rest) const {
        // Group never returns an empty vector, so front() exists. The prefecture and city pair is
        // present in towns_, since this row was indexed under it.
        const ListRow& first = rows_[group.front()];
        const std::u16string base = Base(first.town);
        // The city has buildings under this town area when a longer name starts with its base and
        // has a row whose note ends in 階. Without such a name, no floor is looked for.
        bool hasBuildings = false;
        for (const auto& [name, rows] : *TownsOf(first.prefecture, first.city)) {
            hasBuildings =
                hasBuildings || (name.size() > base.size() && name.starts_with(base) &&
                                 std::any_of(rows.begin(), rows.end(), [&](std::size_t i) {
                                     return Note(rows_[i].town).ends_with(u"階");
                                 }));
        }
        if (!hasBuildings) {
            return std::nullopt;
        }
        // Peels the house number off the front until nothing more goes: digits, counters, hyphens,
        // brackets and の. Runs of kanji numerals are peeled only when followed by 丁目, 番, 号, a
        // hyphen or の. For example, "1－6－1新宿エルタワー15階" leaves "新宿エルタワー15階".
        std::u16string after = Digits(rest);
        for (bool cut = true; cut;) {
            cut = false;
            for (const std::u16string_view part :
                 {u"丁目", u"番地", u"番", u"号", u"－", u"-", u"の", u"（", u"(", u"0", u"1", u"2",
                  u"3", u"4", u"5", u"6", u"7", u"8", u"9"}) {
                if (after.starts_with(part)) {
                    after = after.substr(part.size());
                    cut = true;
                }
            }
            const std::size_t numerals = after.find_first_not_of(u"〇一二三四五六七八九十");
            const std::u16string_view next =
                std::u16string_view(after).substr(std::min(numerals, after.size()));
            // Kanji numerals are taken only in a pass where nothing else was cut. This keeps a
            // building name that starts with a numeral from being eaten unless a counter follows
            // it.
            if (!cut && numerals > 0 && numerals != std::u16string::npos &&
                (next.starts_with(u"丁目") || next.starts_with(u"番") || next.starts_with(u"号") ||
                 next.starts_with(u"－") || next.starts_with(u"の"))) {
                after = after.substr(numerals);
                cut = true;
            }
        }
        // A building is a name that extends the base, with the rest (after the number) starting
        // with the extension once both are folded. For 「西新宿新宿エルタワー」 and base 「西新宿」, the extension
        // is 「新宿エルタワー」.
        for (const auto& [name, rows] : *TownsOf(first.prefecture, first.city)) {
            if (name.size() <= base.size() || !name.starts_with(base) ||
                !Fold(after).starts_with(Fold(name.substr(base.size())))) {
                continue;
            }
            // Fold keeps lengths, so the unfolded name length marks where the floor text begins in
            // `after`.
            const std::u16string floors = after.substr(name.size() - base.size());
            std::u16string floor;
            // Collects the digit run standing just before 階, Ｆ or F. Any other character clears
            // the digits gathered so far. For example, "15階" gives "15", and "B1F" gives "1".
            for (const char16_t c : floors) {
                if (c >= u'0' && c <= u'9') {
                    floor += c;
                } else if ((c == u'階' || c == u'Ｆ' || c == u'F') && !floor.empty()) {
                    break;
                } else {
                    floor.clear();
                }
            }
            const bool below = floors.find(u"地下") != std::u16string::npos;
            for (const std::size_t i : rows) {
                const std::u16string note = Note(rows_[i].town);
                // With 地下 anywhere, or no floor number, the row noted 地階・階層不明 is wanted. Otherwise
                // the note must read the floor plus 階, as "15" matching 「１５階」.
                if (below || floor.empty() ? note == u"地階・階層不明"
                                           : Digits(note) == floor + u"階") {
                    return rows_[i].code;
                }
            }
            // The first building that matches decides. When none of its rows fits the floor, there
            // is no floor code, even if another building would match.
            return std::nullopt;
        }
        return std::nullopt;
    }

    std::optional<std::u16string> Pick(const std::vector<std::size_t>& group,
                                       const std::u16string& rest,
                                       const std::u16string& street) const {
        // The その他 row's code, used only when no other row was chosen.
        std::optional<std::u16string> other;
        std::optional<std::u16string> picked;
        bool plain = true;
        for (const std::size_t i : group) {
            const std::u16string note = Note(rows_[i].town);
            if (note == u"その他") {
                other = rows_[i].code;
                continue;
            }
            // For a street description, the note is read as a list of streets separated by 、. A 、
            // is added after the last one, so the street must end where a list item ends.
            if (!street.empty()) {
                std::u16string streets = PlainStreet(note) + u"、";
                if (streets.find(street + u"、") != std::u16string::npos) {
                    picked = rows_[i].code;
                }
                continue;
            }
            std::set<int> chome = NoteNumbers(note, u"丁目");
            std::set<int> banchi = NoteNumbers(note, u"番地");
            // A note that is neither a 丁目 nor a 番地 list makes the whole group undecidable. The
            // loop still runs on, but nothing is returned at the end.
            if (chome.empty() && banchi.empty()) {
                plain = false;
                continue;
            }
            // A 丁目 note is checked against the written 丁目 and a 番地 note against the written 番地. A
            // rest that lacks the number needed gives up at once.
            const auto written = chome.empty() ? WrittenBanchi(rest) : WrittenChome(rest);
            if (!written) {
                return std::nullopt;
            }
            // When several rows cover the number, the last one in file order is kept.
            if ((chome.empty() ? banchi : chome).count(*written) > 0) {
                picked = rows_[i].code;
            }
        }
        if (!plain) {
            return std::nullopt;
        }
        return picked ? picked : other;
    }

    // The national list's rows. towns_ holds indices into this vector.
    std::vector<ListRow> rows_;
    // Keyed by prefecture and city, then by base town name.
    std::map<std::pair<std::u16string, std::u16string>,
             std::map<std::u16string, std::vector<std::size_t>>>
        towns_;
};

// ---------------------------------------------------------------------------
// Written forms.

std::u16string KanjiNumber(int n) {
    // Index 0 is empty so that a zero ones digit adds nothing, as in 二十.
    static const std::u16string digits[] = {u"",   u"一", u"二", u"三", u"四",
                                            u"五", u"六", u"七", u"八", u"九"};
    if (n == 0) {
        return u"〇";
    }
    std::u16string out;
    const int thousands = n / 1000 % 10;
    const int hundreds = n / 100 % 10;
    const int tens = n / 10 % 10;
    // From 10000 upward the number stays in ASCII digits: to_string already gives ASCII, and
    // Digits leaves it unchanged.
    if (n >= 10000) {
        return Digits(Utf8ToWide(std::to_string(n)));
    }
    if (thousands > 0) {
        // A leading one is dropped before 千, 百 and 十. So 10 becomes 十, 15 becomes 十五, 1203 becomes
        // 千二百三 and 23 becomes 二十三.
        out += (thousands > 1 ? digits[thousands] : u"") + std::u16string(u"千");
    }
    if (hundreds > 0) {
        out += (hundreds > 1 ? digits[hundreds] : u"") + std::u16string(u"百");
    }
    if (tens > 0) {
        out += (tens > 1 ? digits[tens] : u"") + std::u16string(u"十");
    }
    return out + digits[n % 10];
}

// Every run of digits as kanji numerals (２丁目１－２: 二丁目一－二).
std::u16string WithKanjiNumerals(const std::u16string& text) {
    const std::u16string digits = Digits(text);
    std::u16string out;
    for (std::size_t pos = 0; pos < digits.size();) {
        if (digits[pos] >= u'0' && digits[pos] <= u'9') {
            // A run longer than six digits has no value and is written as 〇. The loop then skips
            // the whole run either way.
            const auto value = LeadingNumber(std::u16string_view(digits).substr(pos));
            while (pos < digits.size() && digits[pos] >= u'0' && digits[pos] <= u'9') {
                ++pos;
            }
            out += value ? KanjiNumber(*value) : u"〇";
        } else {
            out += digits[pos++];
        }
    }
    return out;
}

// Drops everything up to and including 郡, leaving the town or village name. A city without 郡 is
// returned as it is.
std::u16string WithoutGun(const std::u16string& city) {
    const std::size_t gun = city.find(u'郡');
    return gun == std::u16string::npos ? city : city.substr(gun + 1);
}

// Half-width digits and hyphens for 丁目, 番地, 番 and 号, as a form may be
// filled in (２丁目３番４号: 2-3-4).
std::u16string Hyphenated(const std::u16string& rest) {
    const std::u16string digits = Digits(rest);
    std::u16string out;
    for (std::size_t pos = 0; pos < digits.size();) {
        const std::u16string_view at = std::u16string_view(digits).substr(pos);
        // A counter turns into a hyphen only right after a digit. A 番 or 号 that starts a word
        // stays as written.
        const bool afterDigit = !out.empty() && out.back() >= u'0' && out.back() <= u'9';
        std::size_t counter = 0;
        for (const std::u16string_view word : {u"丁目", u"番地", u"番", u"号"}) {
            // 番町 and 番丁 are parts of town names, not counters, so they stay. 番地 is listed before 番
            // so that it is taken whole.
            if (afterDigit && at.starts_with(word) && !at.starts_with(u"番町") &&
                !at.starts_with(u"番丁")) {
                counter = word.size();
                break;
            }
        }
        if (counter > 0) {
            out += u'-';
            pos += counter;
        } else {
            // A full-width minus becomes an ASCII hyphen, and other characters pass through
            // unchanged.
            out += digits[pos] == u'－' ? u'-' : digits[pos];
            ++pos;
        }
    }
    // The counter at the end leaves a trailing hyphen, which is dropped. 「２丁目３番４号」 gives "2-3-4-",
    // which becomes "2-3-4".
    if (!out.empty() && out.back() == u'-') {
        out.pop_back();
    }
    return out;
}

// Katakana ァ to ヶ move 0x60 down into the hiragana block. The long vowel mark and half-width
// katakana lie outside that range and are kept.
std::u16string Hiragana(std::u16string_view katakana) {
    std::u16string out;
    for (char16_t c : katakana) {
        out += c >= u'ァ' && c <= u'ヶ' ? static_cast<char16_t>(c - 0x60) : c;
    }
    return out;
}

// ---------------------------------------------------------------------------
// The figures.

struct Tally {
    // tried counts every Add and right counts only the successes.
    int tried = 0;
    int right = 0;
    void Add(bool ok) {
        ++tried;
        right += ok ? 1 : 0;
    }
    // An empty tally counts as 100 %, so a category with nothing tried still meets its EXPECT_GE.
    double Share() const { return tried == 0 ? 1.0 : static_cast<double>(right) / tried; }
};

std::string Figure(const std::string& what, const Tally& tally) {
    char share[32];
    std::snprintf(share, sizeof share, "%.2f", 100.0 * tally.Share());
    return what + ": " + std::to_string(tally.right) + " of " + std::to_string(tally.tried) + " (" +
           share + " %)";
}

// The variable must be set, non-empty and not begin with '0'. So "1" and "10" show the misses,
// while "0" and "00" do not.
bool ShowMisses() {
    const char* show = std::getenv("NUPIKA_ACCURACY_MISSES");
    return show != nullptr && *show != '\0' && *show != '0';
}

// The finder answers with UTF-8 codes, so the expected code is converted before comparing it with
// every candidate.
bool Among(const FindAnswer& answer, const std::u16string& code) {
    const std::string wanted = WideToUtf8(code);
    for (const FoundAddress& candidate : answer.candidates) {
        if (candidate.code == wanted) {
            return true;
        }
    }
    return false;
}

// One tab-separated line for each miss: label, text tried, expected code, the finder's code, the
// answer's kind and its address.
void Miss(const std::string& what, const std::u16string& written, const std::u16string& expected,
          const FindAnswer& answer) {
    if (ShowMisses()) {
        std::cout << "MISS " << what << "\t" << WideToUtf8(written) << "\t" << WideToUtf8(expected)
                  << "\t" << answer.code << "\t" << KindName(answer.kind) << "\t" << answer.address
                  << "\n";
    }
}

// The plain longest match of the lists' names, the baseline: the longest
// prefecture, city and town area names (as the list writes them) that the
// written address begins with.
std::u16string PlainLongestMatch(const Lists& lists,
                                 const std::set<std::pair<std::u16string, std::u16string>>& cities,
                                 const std::u16string& written) {
    // Tries every city whose prefecture and city names the text begins with, and keeps the longest
    // total match of prefecture, city and town name. The town names are matched as the list writes
    // them, with no folding. The first row's code of that name is taken; the result is empty when
    // nothing matched.
    std::u16string best;
    std::size_t bestLength = 0;
    for (const auto& [prefecture, city] : cities) {
        const std::u16string head = prefecture + city;
        if (!written.starts_with(head)) {
            continue;
        }
        for (const auto& [name, rows] : *lists.TownsOf(prefecture, city)) {
            if (head.size() + name.size() > bestLength &&
                written.substr(head.size()).starts_with(name)) {
                bestLength = head.size() + name.size();
                best = lists.Rows()[rows.front()].code;
            }
        }
    }
    return best;
}

TEST(AddressAccuracy, OfficesAndReadingsMeetTheAims) {
    REQUIRE_REAL_LIST();
    REQUIRE_REAL_OFFICES();
    TStringList national;
    // The finder gets its own string list loaded from the real file. Lists below reads the same
    // file separately to build the expected answers.
    national.LoadFromFile(testing_support::RealListPath());
    const AddressFinder finder(national);
    const Lists lists(ReadNationalList(testing_support::RealListPath()));
    const std::vector<Office> offices = ReadOffices(testing_support::RealOfficesPath());

    std::set<std::pair<std::u16string, std::u16string>> cities;
    for (const ListRow& row : lists.Rows()) {
        cities.insert({row.prefecture, row.city});
    }
    // City names that more than one prefecture has (府中市): without the
    // prefecture, the town area decides, or the codes are candidates.
    std::set<std::u16string> sharedCityNames;
    {
        std::map<std::u16string, int> prefecturesOf;
        for (const auto& [prefecture, city] : cities) {
            // A city name is marked when its second prefecture is counted. The exact comparison
            // with 2 inserts it once.
            if (++prefecturesOf[city] == 2) {
                sharedCityNames.insert(city);
            }
        }
    }
    Tally oneCode, picked, several, unresolvedFound, ones, baseline;
    std::map<std::string, Tally> byForm;
    // Counts answers of kind One that were wrong, across both the offices and the readings. The
    // last check compares it with the number of such answers.
    int onesWrong = 0;
    for (const Office& office : offices) {
        const Expected expected = lists.Expect(office);
        // Five ways of writing each office's address. forms[0] must stay "as written", because the
        // baseline reads it by index.
        const std::vector<std::pair<std::string, std::u16string>> forms = {
            {"as written", office.prefecture + office.city + office.town + office.rest},
            {"prefecture left out", office.city + office.town + office.rest},
            {"kanji numerals",
             office.prefecture + office.city + WithKanjiNumerals(office.town + office.rest)},
            {"spaces",
             office.prefecture + u" " + office.city + u"　" + office.town + u" " + office.rest},
            {"gun left out, numbers with hyphens",
             office.prefecture + WithoutGun(office.city) + office.town + Hyphenated(office.rest)},
        };
        if (expected.kind == Case::OneCode) {
            // The baseline is measured only on the offices' own writing, and only where the town
            // area has one code.
            baseline.Add(PlainLongestMatch(lists, cities, forms[0].second) == expected.code);
        }
        for (const auto& [form, written] : forms) {
            const FindAnswer answer = finder.Find(written);
            // Without its prefecture, a shared city name cannot be told apart. A list of
            // candidates holding the expected code then counts as a right first answer.
            const bool undecidable = form == "prefecture left out" &&
                                     sharedCityNames.count(office.city) > 0 &&
                                     answer.kind == FindKind::Candidates;
            const bool first = WideToUtf8(expected.code) == answer.code ||
                               (undecidable && Among(answer, expected.code));
            switch (expected.kind) {
                case Case::OneCode:
                    oneCode.Add(first);
                    byForm[form].Add(first);
                    break;
                case Case::Picked:
                    picked.Add(first);
                    byForm[form].Add(first);
                    break;
                // With several codes open, any of the town area's codes among the candidates
                // counts as right.
                case Case::Several: {
                    const bool among =
                        std::any_of(expected.codes.begin(), expected.codes.end(),
                                    [&](const auto& code) { return Among(answer, code); });
                    several.Add(among);
                    if (!among) {
                        Miss("several " + form, written, *expected.codes.begin(), answer);
                    }
                    break;
                }
                // Here it is counted whether the finder found anything at all. The miss is printed
                // once per office, for its first form only.
                case Case::Unresolved:
                    unresolvedFound.Add(answer.kind != FindKind::None);
                    if (form == "as written") {
                        Miss("unresolved", written, u"", answer);
                    }
                    break;
            }
            // Measures how far a single answer of kind One can be trusted, only where the expected
            // code is known.
            if (answer.kind == FindKind::One &&
                (expected.kind == Case::OneCode || expected.kind == Case::Picked)) {
                ones.Add(first);
                onesWrong += first ? 0 : 1;
            }
            if (!first && (expected.kind == Case::OneCode || expected.kind == Case::Picked)) {
                Miss(form, written, expected.code, answer);
            }
        }
    }

    // Every town area of the national list written as its reading: in
    // hiragana from the UTF-8 edition's readings, and in half-width katakana
    // as the code page 932 list writes them.
    Tally readingOne, readingSeveral, halfWidth;
    // `open` is the bracket that starts a reading's note: full-width in the UTF-8 edition and
    // half-width "(" in the code page 932 list.
    const auto readAll = [&](const Lists& from, bool hiragana, const std::u16string& open) {
        // Each town area, identified by prefecture, city and base name, is tried once, however
        // many rows it has.
        std::set<std::tuple<std::u16string, std::u16string, std::u16string>> seen;
        for (const ListRow& row : from.Rows()) {
            const std::u16string base = Base(row.town);
            // Towns containing 場合 or ending in 一円 are left out.
            if (row.town.find(u"場合") != std::u16string::npos || row.town.ends_with(u"一円") ||
                !seen.insert({row.prefecture, row.city, base}).second) {
                continue;
            }
            std::set<std::u16string> codes;
            std::u16string unknownFloor;
            // at() cannot throw here, since every row was indexed under its own pair and base
            // name.
            for (const std::size_t i : from.TownsOf(row.prefecture, row.city)->at(base)) {
                codes.insert(from.Rows()[i].code);
                if (Note(from.Rows()[i].town) == u"地階・階層不明") {
                    unknownFloor = from.Rows()[i].code;
                }
            }
            // A building named without its floor is expected to give its unknown-floor code alone.
            if (!unknownFloor.empty()) {
                codes = {unknownFloor};  // a building named without its floor
            }
            // The reading is cut at the note's bracket, matching the name without its note.
            const std::u16string reading = row.prefectureReading + row.cityReading +
                                           row.townReading.substr(0, row.townReading.find(open));
            const std::u16string written = hiragana ? Hiragana(reading) : reading;
            const FindAnswer answer = finder.Find(written);
            // A single code must come back as the first answer. With several codes, every one of
            // them must be among the candidates.
            const bool right = codes.size() == 1
                                   ? WideToUtf8(*codes.begin()) == answer.code
                                   : std::all_of(codes.begin(), codes.end(), [&](const auto& code) {
                                         return Among(answer, code);
                                     });
            // Half-width readings go to one tally whatever the number of codes.
            if (!hiragana) {
                halfWidth.Add(right);
            } else if (codes.size() == 1) {
                readingOne.Add(right);
            } else {
                readingSeveral.Add(right);
            }
            if (answer.kind == FindKind::One && codes.size() == 1) {
                ones.Add(right);
                onesWrong += right ? 0 : 1;
            }
            if (!right) {
                Miss(hiragana ? "hiragana" : "half-width", written, *codes.begin(), answer);
            }
        }
    };
    // The UTF-8 edition is optional; without it, the hiragana tallies stay empty and their checks
    // pass.
    if (!testing_support::RealUtf8ListPath().empty()) {
        readAll(Lists(ReadNationalList(testing_support::RealUtf8ListPath(), Unmarked::Utf8OrAnsi)),
                true, u"（");
    }
    readAll(lists, false, u"(");

    // With the offices' list beside the national list: each office named
    // after its address gets its own code first.
    Tally namedOffices;
    {
        // A second finder, so that adding offices leaves the first one unchanged.
        TStringList again;
        again.LoadFromFile(testing_support::RealListPath());
        AddressFinder withOffices(again);
        for (const Office& office : offices) {
            // Every office is added, with its code, its name and the four address parts joined.
            withOffices.AddOffice(WideToUtf8(office.code), office.name,
                                  office.prefecture + office.city + office.town + office.rest);
        }
        for (const Office& office : offices) {
            // The office's name follows its address after an ideographic space, and its own code
            // must come first.
            const std::u16string written =
                office.prefecture + office.city + office.town + office.rest + u"　" + office.name;
            const FindAnswer answer = withOffices.Find(written);
            const bool right = answer.code == WideToUtf8(office.code);
            namedOffices.Add(right);
            if (!right) {
                Miss("office named", written, office.code, answer);
            }
        }
    }

    // The figures are printed whatever the outcome, before any expectation is checked.
    std::cout << Figure("offices, town area of one code, first answer right", oneCode) << "\n"
              << Figure("  plain longest match of the names (as written), baseline", baseline)
              << "\n"
              << Figure("offices, 丁目/番地/street picks one of the codes, first answer right",
                        picked)
              << "\n"
              << Figure("offices, several codes left open, right code among the candidates",
                        several)
              << "\n";
    for (const auto& [form, tally] : byForm) {
        std::cout << Figure("  written form: " + form, tally) << "\n";
    }
    std::cout << Figure("town areas written in hiragana, one code, first answer right", readingOne)
              << "\n"
              << Figure("town areas written in hiragana, several codes, among the candidates",
                        readingSeveral)
              << "\n"
              << Figure("town areas written in half-width katakana, right", halfWidth) << "\n";
    std::cout << Figure("offices named after their address, the office's own code first",
                        namedOffices)
              << "\n";
    std::cout << Figure("answers of kind one that are right", ones) << "\n"
              << Figure("offices whose town area the lists do not tell, found", unresolvedFound)
              << "\n";
    // Checks only the offices of one code or a picked code and the hiragana readings. The other
    // figures are printed but not required.
    EXPECT_GE(oneCode.Share(), 0.999);
    EXPECT_GE(picked.Share(), 0.99);
    EXPECT_GE(readingOne.Share(), 0.99);
    EXPECT_GE(readingSeveral.Share(), 0.99);
    // Integer division: with fewer than 1000 answers of kind One, none may be wrong. With 2500
    // answers, at most 2 may be wrong.
    EXPECT_LE(onesWrong, ones.tried / 1000);
}

}  // namespace
