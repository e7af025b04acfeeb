/*
 * Reads a town area's bracketed note as a rule, reads the written address after the town area as
 * numbers with their counters, and judges the one against the other with a three-valued Verdict.
 * TownRule splits the note at top-level commas and turns each piece into an item: a name, a Kyoto
 * street, a 丁目/番地 marker, a floor marker, or number spans. A span without a counter waits in a
 * list shared across pieces until a later counter gives it one. WrittenTail skips leading
 * separators and 大字, takes the words up to the first number as its name, then reads up to
 * kMostNumbers numbers and a floor. Judge ORs the items, ANDs an item's name with its spans, and
 * flips the result for a note ending in を除く.
 */
#include "TownNote.h"

#include <algorithm>
#include <climits>

#include "AddressText.h"

namespace {

// The words of the notes in key form.
struct NoteWords {
    std::u16string rest = AddressKey(u"その他");
    std::u16string exceptBuildings = AddressKey(u"次のビルを除く");
    std::u16string excepting = AddressKey(u"を除く");
    std::u16string besides = AddressKey(u"以外");
    std::u16string unknownFloor = AddressKey(u"地階・階層不明");
    std::u16string chome = AddressKey(u"丁目");
    std::u16string chomeReading = AddressKey(u"ちょうめ");
    std::u16string banchi = AddressKey(u"番地");
    std::u16string aza = AddressKey(u"大字");
    std::u16string from = AddressKey(u"以上");
    std::u16string after = AddressKey(u"以降");
    std::u16string upTo = AddressKey(u"以下");
    std::u16string within = AddressKey(u"以内");
    std::u16string underground = AddressKey(u"地下");
};

// Built once, on the first call, as a function-local static, so every caller compares against the
// same key-form words.
const NoteWords& Words() {
    static const NoteWords words;
    return words;
}

// The counter at text[pos] and its length; None and 0 for none.
NumberUnit UnitAt(std::u16string_view text, std::size_t pos, std::size_t& length) {
    // The start is clamped to the text's size, so a position past the end gives an empty view
    // rather than making substr throw.
    const std::u16string_view at = text.substr(std::min(pos, text.size()));
    struct Counter {
        std::u16string_view word;
        NumberUnit unit;
    };
    // Copied into a static string so that the string_view in the counter table below stays valid
    // for the whole run.
    static const std::u16string chomeReading = Words().chomeReading;
    // The first match wins, so longer counters come before their prefixes: 丁目 before 丁, and 番地, 番町
    // and 番丁 before 番. Otherwise 番地 would read as 番 with length 1, and 地 would be left in the
    // text.
    static const Counter counters[] = {
        {u"丁目", NumberUnit::Chome},  {chomeReading, NumberUnit::Chome},
        {u"番町", NumberUnit::Chome},  {u"番丁", NumberUnit::Chome},
        {u"番地", NumberUnit::Banchi}, {u"地割", NumberUnit::Chiwari},
        {u"丁", NumberUnit::Chome},    {u"番", NumberUnit::Banchi},
        {u"号", NumberUnit::Go},       {u"線", NumberUnit::Sen},
        {u"区", NumberUnit::Ku},       {u"条", NumberUnit::Jo},
        {u"階", NumberUnit::Floor},    {u"F", NumberUnit::Floor},
    };
    for (const Counter& counter : counters) {
        if (at.starts_with(counter.word)) {
            length = counter.word.size();
            return counter.unit;
        }
    }
    length = 0;
    return NumberUnit::None;
}

// The end of a run of kanji numerals at pos (pos itself for none).
std::size_t NumeralRunEnd(std::u16string_view text, std::size_t pos) {
    while (pos < text.size() && IsKanjiNumeral(text[pos])) {
        ++pos;
    }
    return pos;
}

// A number at pos: ASCII digits, or kanji numerals that stand as a number
// (before a hyphen, ノ, a counter or the end: 一ノ二, not 三井). Advances pos.
// After another number (１丁目十一－一), kanji numerals are a number whatever
// follows them.
std::optional<int> ReadNumberAt(std::u16string_view text, std::size_t& pos,
                                bool afterNumber = false) {
    // ASCII digits win; kanji numerals are tried only when no digit starts at pos.
    if (auto digits = ReadDigits(text, pos)) {
        return digits;
    }
    const std::size_t end = NumeralRunEnd(text, pos);
    if (end == pos) {
        return std::nullopt;
    }
    std::size_t counter = 0;
    // For 三井, 三 is followed by 井, which is no separator, no counter and not the end, so nothing is
    // read and pos stays put.
    const bool standsAlone = afterNumber || end == text.size() || text[end] == u'-' ||
                             text[end] == u'ノ' || UnitAt(text, end, counter) != NumberUnit::None;
    if (!standsAlone) {
        return std::nullopt;
    }
    // After a number, a run of digit numerals that something other than a
    // separator follows may begin the next name (１０－一六本木ヒルズ): the
    // first numeral is the number.
    std::size_t last = end;
    // A run without 十, 百, 千 or 拾 is written digit by digit. In １０－一六本木ヒルズ, the run 一六 follows a
    // number and is followed by 本, so only 一 is taken (value 1) and 六本木ヒルズ is left as the next
    // name.
    const bool positional = std::none_of(
        text.begin() + static_cast<std::ptrdiff_t>(pos),
        text.begin() + static_cast<std::ptrdiff_t>(end),
        [](char16_t c) { return c == u'十' || c == u'百' || c == u'千' || c == u'拾'; });
    if (afterNumber && positional && end < text.size() && text[end] != u'-' && text[end] != u'ノ' &&
        UnitAt(text, end, counter) == NumberUnit::None) {
        last = pos + 1;
    }
    const auto value = KanjiNumeralValue(text.substr(pos, last - pos));
    // pos moves only when the run converts; a run that KanjiNumeralValue rejects leaves pos at its
    // start.
    if (value) {
        pos = last;
    }
    return value;
}

bool NumberStartsAt(std::u16string_view text, std::size_t pos) {
    // An ordinal 第 is skipped, and a copy of the position is read, so the caller's text is only
    // tested, never consumed.
    if (pos < text.size() && text[pos] == u'第') {
        ++pos;
    }
    std::size_t at = pos;
    return ReadNumberAt(text, at).has_value();
}

// Removes the bracketed asides inside a note's piece (「…」, 〔…〕, (…)):
// the finer exceptions they hold are beyond what a written address tells.
std::u16string WithoutAsides(std::u16string_view piece) {
    std::u16string kept;
    int depth = 0;
    for (const char16_t c : piece) {
        if (c == u'「' || c == u'〔' || c == u'(') {
            ++depth;
        } else if (c == u'」' || c == u'〕' || c == u')') {
            // A stray closer at depth 0 keeps the depth at 0 rather than making it negative, which
            // would hide the rest of the piece. The brackets themselves are never kept.
            depth = std::max(0, depth - 1);
        } else if (depth == 0) {
            kept += c;
        }
    }
    return kept;
}

// The pieces of a note between its top-level commas.
std::vector<std::u16string_view> Pieces(std::u16string_view note) {
    std::vector<std::u16string_view> pieces;
    int depth = 0;
    std::size_t start = 0;
    // Commas inside brackets do not split. An empty note gives one empty piece, and a trailing
    // comma gives an empty last piece; ReadPiece skips both.
    for (std::size_t i = 0; i < note.size(); ++i) {
        const char16_t c = note[i];
        if (c == u'「' || c == u'〔' || c == u'(') {
            ++depth;
        } else if (c == u'」' || c == u'〕' || c == u')') {
            depth = std::max(0, depth - 1);
        } else if ((c == u'、' || c == u',') && depth == 0) {
            pieces.push_back(note.substr(start, i - start));
            start = i + 1;
        }
    }
    pieces.push_back(note.substr(start));
    return pieces;
}

// Verdict is ordered No < Unknown < Yes, so max acts as "any" and min as "all": AnyOf(No, Unknown)
// is Unknown, and AllOf(Yes, Unknown) is Unknown.
Verdict AnyOf(Verdict a, Verdict b) {
    return std::max(a, b);
}

Verdict AllOf(Verdict a, Verdict b) {
    return std::min(a, b);
}

// A street is written first, in a few words.
constexpr std::size_t kFurthestStreet = 32;

struct DirectionWord {
    std::u16string_view written;
    std::u16string_view canonical;
};
// Longest first, so that 東入ル is not read as 東入.
constexpr DirectionWord kDirections[] = {
    {u"上ガル", u"上ル"}, {u"下ガル", u"下ル"}, {u"東入ル", u"東入"}, {u"西入ル", u"西入"},
    {u"上ル", u"上ル"},   {u"下ル", u"下ル"},   {u"東入", u"東入"},   {u"西入", u"西入"},
};

}  // namespace

TownParts SplitTown(std::u16string_view town) {
    // The name ends at the first opening bracket, full-width or ASCII; with no bracket, the whole
    // text is the name and the note is empty.
    const std::size_t open = town.find_first_of(u"（(");
    if (open == std::u16string_view::npos) {
        return {town, {}};
    }
    TownParts parts{town.substr(0, open), {}};
    std::size_t end = town.size();
    // A trailing closer is dropped from the note. The loop resets start at each top-level opener,
    // so only the last bracket's content is kept: in （高層棟）（２９階）, the second opener sets start and
    // the note is ２９階. An unclosed last bracket runs to the end of the text.
    if (town.back() == u'）' || town.back() == u')') {
        --end;
    }
    int depth = 0;
    std::size_t start = open + 1;
    for (std::size_t i = open; i < end; ++i) {
        const char16_t c = town[i];
        if (c == u'（' || c == u'(') {
            if (depth++ == 0) {
                start = i + 1;
            }
        } else if ((c == u'）' || c == u')') && depth > 0) {
            --depth;
        }
    }
    parts.note = town.substr(start, end - start);
    return parts;
}

std::u16string_view ReadingName(std::u16string_view reading) {
    // npos is the largest size_t, so the nearer bracket of either kind wins; with neither, the
    // whole reading is returned.
    return reading.substr(0, std::min(reading.find(u'（'), reading.find(u'(')));
}

bool StartsWithNumber(std::u16string_view text) {
    return NumberStartsAt(text, 0);
}

WrittenTail::WrittenTail(std::u16string_view tail) : text_(tail) {
    std::size_t pos = 0;
    // Leading '-' and '~' separate the town area from the tail and are not part of it.
    while (pos < tail.size() && (tail[pos] == u'-' || tail[pos] == u'~')) {
        ++pos;
    }
    const std::u16string_view rest = WithoutAza(tail.substr(pos));
    // pos is recomputed from the remaining length, which takes the result of WithoutAza as the end
    // part of `tail`.
    pos = tail.size() - rest.size();
    const std::size_t nameStart = pos;
    while (pos < tail.size() && !NumberStartsAt(tail, pos)) {
        ++pos;
    }
    name_ = tail.substr(nameStart, pos - nameStart);
    // True only when no words come before a number and a number was actually found.
    startsWithNumber_ = name_.empty() && pos < tail.size();
    pos = ReadNumbers(pos);
    afterNumbers_ = tail.substr(pos);
    ReadFloor(afterNumbers_);
}

std::size_t WrittenTail::ReadNumbers(std::size_t pos) {
    const std::u16string_view text = text_;
    // From the second number on, afterNumber is passed, so kanji numerals count whatever follows
    // them.
    while (count_ < kMostNumbers && pos < text.size()) {
        std::size_t at = pos;
        if (text[at] == u'第') {
            ++at;
        }
        const auto value = ReadNumberAt(text, at, count_ > 0);
        if (!value) {
            break;
        }
        std::size_t length = 0;
        const NumberUnit unit = UnitAt(text, at, length);
        numbers_[count_++] = Number{*value, unit};
        if (unit == NumberUnit::Floor) {
            floor_ = *value;
        }
        pos = at + length;
        // A separator is consumed and reading goes on. A number with a counter goes on without one
        // too (１丁目十一－一 gives 1 丁目, then 11, then 1). A plain number with no separator after it
        // ends the numbers.
        if (pos < text.size() && (text[pos] == u'-' || text[pos] == u'ノ')) {
            ++pos;
        } else if (unit == NumberUnit::None) {
            break;
        }
    }
    return pos;
}

void WrittenTail::ReadFloor(std::u16string_view rest) {
    // 地下 anywhere in the whole tail, or a B directly before a digit after the numbers, marks a
    // basement.
    if (text_.find(Words().underground) != std::u16string_view::npos) {
        basement_ = true;
    }
    for (std::size_t pos = 0; pos < rest.size();) {
        if (rest[pos] == u'B' && pos + 1 < rest.size() && IsKeyDigit(rest[pos + 1])) {
            basement_ = true;
        }
        const auto value = ReadDigits(rest, pos);
        if (!value) {
            ++pos;
            continue;
        }
        // A digits-then-階/F floor found here counts only when ReadNumbers did not already set one
        // from a counter.
        if (pos < rest.size() && (rest[pos] == u'階' || rest[pos] == u'F') && !floor_) {
            floor_ = *value;
        }
    }
}

std::optional<int> WrittenTail::Explicit(NumberUnit unit) const {
    for (std::size_t i = 0; i < count_; ++i) {
        if (numbers_[i].unit == unit) {
            return numbers_[i].value;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> WrittenTail::FirstPlain() const {
    if (count_ > 0 && numbers_[0].unit == NumberUnit::None) {
        return 0;
    }
    return std::nullopt;
}

std::optional<int> WrittenTail::Value(NumberUnit unit) const {
    if (unit == NumberUnit::Floor) {
        // In a basement, no floor is given, so a floor span judges Unknown.
        return basement_ ? std::nullopt : floor_;
    }
    if (unit == NumberUnit::None) {
        return count_ > 0 ? std::optional<int>(numbers_[0].value) : std::nullopt;
    }
    if (const auto written = Explicit(unit)) {
        return written;
    }
    // 番地 without its own counter is the plain number right after the first 丁目 (３丁目５ gives 5). When
    // that number has a counter, there is no 番地; when there is no 丁目, the first plain number is
    // used.
    if (unit == NumberUnit::Banchi) {
        for (std::size_t i = 0; i + 1 < count_; ++i) {
            if (numbers_[i].unit == NumberUnit::Chome) {
                const Number& next = numbers_[i + 1];
                return next.unit == NumberUnit::None ? std::optional<int>(next.value)
                                                     : std::nullopt;
            }
        }
    }
    if (const auto first = FirstPlain()) {
        return numbers_[*first].value;
    }
    return std::nullopt;
}

std::optional<bool> WrittenTail::HasChome() const {
    if (Explicit(NumberUnit::Chome)) {
        return true;
    }
    if (count_ == 0) {
        return std::nullopt;
    }
    // Three or more numbers starting without a counter are read as 丁目-番地-号: １－２－３ gives true, and
    // １２－３ gives false.
    return count_ >= 3 && numbers_[0].unit == NumberUnit::None;
}

std::optional<StreetPart> FindStreet(std::u16string_view text, bool needsDori) {
    // With needsDori, a 通 must exist and must not be the first character. The search starts two
    // characters past it, so a street name of at least one character follows 通.
    const std::size_t street = needsDori ? text.find(u'通') : 0;
    if (street == std::u16string_view::npos || (needsDori && street == 0)) {
        return std::nullopt;
    }
    for (std::size_t pos = street + 2; pos < text.size() && pos < kFurthestStreet; ++pos) {
        for (const DirectionWord& word : kDirections) {
            if (!text.substr(pos).starts_with(word.written)) {
                continue;
            }
            StreetPart part;
            // 通 left out, as people may leave it out (丸太町柳馬場東入).
            for (const char16_t c : text.substr(0, pos)) {
                if (c != u'通') {
                    part.street += c;
                }
            }
            part.street += word.canonical;
            part.end = pos + word.written.size();
            // 上る４丁目: so many blocks along the street, before the town area.
            std::size_t at = part.end;
            std::size_t length = 0;
            // ReadDigits advances `at`. The extension to 上る４丁目 is taken only when the 丁目 is not
            // followed by another digit.
            if (ReadDigits(text, at) && UnitAt(text, at, length) == NumberUnit::Chome &&
                at + length < text.size() && !IsKeyDigit(text[at + length])) {
                part.end = at + length;
            }
            return part;
        }
    }
    return std::nullopt;
}

TownRule::TownRule(std::u16string_view note) {
    // Japan Post's longest notes have a few hundred characters; a list's
    // longer text is read no further, so that any note costs bounded time.
    constexpr std::size_t kLongestNote = 2048;
    // An empty note leaves rest_ true, so a town area without a note takes the rest.
    note = note.substr(0, kLongestNote);
    if (note.empty()) {
        return;
    }
    rest_ = false;
    const NoteWords& words = Words();
    // A trailing を除く makes the rule excluding and is cut off (５番地を除く leaves ５番地). The whole note
    // 次のビルを除く is kept, since ReadPiece reads it as the rest.
    if (note.ends_with(words.excepting) && note != words.exceptBuildings) {
        excluding_ = true;
        note.remove_suffix(words.excepting.size());
    }
    // Shared by all pieces, so in １、３、５丁目, 1 and 3 get their counter from 5丁目 in a later piece.
    std::vector<SpanPlace> waiting;
    for (const std::u16string_view piece : Pieces(note)) {
        ReadPiece(piece, waiting);
    }
}

void TownRule::ReadPiece(std::u16string_view written, std::vector<SpanPlace>& waiting) {
    const NoteWords& words = Words();
    std::u16string piece = WithoutAsides(written);
    // A trailing 以外 is cut off, and the piece is read as if it were not there.
    if (std::u16string_view(piece).ends_with(words.besides)) {
        piece.resize(piece.size() - words.besides.size());
    }
    if (piece.empty()) {
        return;
    }
    if (piece == words.rest || piece == words.exceptBuildings) {
        rest_ = true;
        return;
    }
    Item item;
    if (piece == words.unknownFloor) {
        item.kind = Item::Kind::UnknownFloor;
        floors_ = true;
        items_.push_back(std::move(item));
        return;
    }
    // 「（丁目）」 and 「（番地）」 or 「（大字）」: the part of a town area
    // numbered by 丁目, and the part numbered by 番地 alone.
    if (piece == words.chome || piece == words.banchi || piece == words.aza) {
        item.kind = piece == words.chome ? Item::Kind::HasChome : Item::Kind::NoChome;
        items_.push_back(std::move(item));
        return;
    }
    // The piece counts as a street only when the street part covers all of it.
    if (const auto street = FindStreet(piece); street && street->end == piece.size()) {
        item.kind = Item::Kind::Street;
        item.name = street->street;
        streets_ = true;
        items_.push_back(std::move(item));
        return;
    }
    const std::u16string_view text = piece;
    std::size_t pos = 0;
    while (pos < text.size() && !NumberStartsAt(text, pos)) {
        ++pos;
    }
    item.name = std::u16string(WithoutAza(text.substr(0, pos)));
    if (pos == text.size()) {
        item.kind = Item::Kind::Name;
        items_.push_back(std::move(item));
        return;
    }
    // An item is pushed only with its first span, and every span of this piece joins that one
    // item.
    const std::size_t itemIndex = items_.size();
    // ３丁目５、１３番地: the 番地 of the 3rd 丁目, in this piece and the
    // pieces after it, until another 丁目 is named.
    int& chome = chomeContext_;
    while (pos < text.size()) {
        if (text[pos] == u'第') {
            ++pos;
        }
        const auto low = ReadNumberAt(text, pos);
        if (!low) {
            ++pos;  // a word between numbers (越中畑６４地割〜越中畑６６地割)
            continue;
        }
        std::size_t length = 0;
        NumberUnit unit = UnitAt(text, pos, length);
        pos += length;
        // Finer numbers after '-' or ノ are skipped, so 1723-3 reads as 1723.
        while (pos + 1 < text.size() && (text[pos] == u'-' || text[pos] == u'ノ') &&
               IsKeyDigit(text[pos + 1])) {
            ++pos;  // 1723-3: the finer number of a 番地 is beyond the rule
            ReadDigits(text, pos);
        }
        // A 丁目 directly followed by a number only sets the context. A 丁目 with no number after it
        // clears the context, so the span counts 丁目 itself.
        if (unit == NumberUnit::Chome && pos < text.size() && NumberStartsAt(text, pos)) {
            chome = *low;
            continue;
        }
        if (unit == NumberUnit::Chome) {
            chome = 0;
        }
        Span span{unit, *low, *low, chome};
        if (pos < text.size() && text[pos] == u'~') {
            ++pos;
            while (pos < text.size() && !NumberStartsAt(text, pos)) {
                ++pos;
            }
            if (pos < text.size() && text[pos] == u'第') {
                ++pos;
            }
            if (const auto high = ReadNumberAt(text, pos)) {
                // The upper end's counter sets the span's unit: in １〜１９丁目, 1 has no counter and 19
                // gives 丁目.
                const NumberUnit highUnit = UnitAt(text, pos, length);
                pos += length;
                span.high = *high;
                if (highUnit != NumberUnit::None) {
                    span.unit = highUnit;
                }
            } else {
                span.high = INT_MAX;  // 細原２２５９〜
            }
        }
        const std::u16string_view after = text.substr(pos);
        if (after.starts_with(words.from) || after.starts_with(words.after)) {
            span.high = INT_MAX;
            // 以上 and 以降 open the span upward and 以下 and 以内 downward; pos skips the word's two
            // characters.
            pos += 2;
        } else if (after.starts_with(words.upTo) || after.starts_with(words.within)) {
            span.low = 0;
            pos += 2;
        }
        if (items_.size() == itemIndex) {
            item.kind = Item::Kind::Numbers;
            items_.push_back(item);
        }
        std::vector<Span>& spans = items_[itemIndex].spans;
        spans.push_back(span);
        // A plain span waits for a counter. A span with a counter gives its unit to every span
        // still waiting, including spans from earlier pieces, and then clears the list.
        if (span.unit == NumberUnit::None) {
            waiting.push_back({itemIndex, spans.size() - 1});
            continue;
        }
        if (span.unit == NumberUnit::Floor) {
            floors_ = true;
        }
        for (const SpanPlace& place : waiting) {
            items_[place.item].spans[place.span].unit = span.unit;
        }
        waiting.clear();
    }
    // When the numbers gave no span, the whole piece is kept as a name.
    if (items_.size() == itemIndex) {
        item.kind = Item::Kind::Name;
        item.name = std::u16string(WithoutAza(text));
        items_.push_back(std::move(item));
    }
}

Verdict TownRule::Judge(const WrittenTail& tail, std::u16string_view street) const {
    // A rule without items (empty, or only その他) says Unknown; otherwise it starts at No and any
    // item can raise it.
    Verdict verdict = items_.empty() ? Verdict::Unknown : Verdict::No;
    for (const Item& item : items_) {
        verdict = AnyOf(verdict, JudgeItem(item, tail, street));
    }
    if (excluding_ && verdict != Verdict::Unknown) {
        // Excluding swaps Yes and No and keeps Unknown: for ５番地を除く, a tail with 5番地 gets Yes from
        // its item and then No.
        verdict = verdict == Verdict::Yes ? Verdict::No : Verdict::Yes;
    }
    return verdict;
}

Verdict TownRule::JudgeItem(const Item& item, const WrittenTail& tail, std::u16string_view street) {
    switch (item.kind) {
        case Item::Kind::Street:
            if (street.empty()) {
                return Verdict::Unknown;
            }
            return street == item.name ? Verdict::Yes : Verdict::No;
        case Item::Kind::HasChome:
        case Item::Kind::NoChome: {
            const auto chome = tail.HasChome();
            if (!chome) {
                return Verdict::Unknown;
            }
            return *chome == (item.kind == Item::Kind::HasChome) ? Verdict::Yes : Verdict::No;
        }
        case Item::Kind::UnknownFloor:
            // A basement, or an address with no floor at all, falls under 地階・階層不明.
            return tail.Basement() || !tail.Floor() ? Verdict::Yes : Verdict::No;
        case Item::Kind::Name:
        case Item::Kind::Numbers:
            break;
    }
    Verdict name = Verdict::Yes;
    if (!item.name.empty()) {
        // The name matches when the tail's name starts with it or it appears anywhere in the tail.
        // Otherwise the verdict is Unknown when the tail has no name, and No when it has another
        // one.
        if (tail.Name().starts_with(item.name) ||
            tail.Text().find(item.name) != std::u16string_view::npos) {
            name = Verdict::Yes;
        } else {
            name = tail.Name().empty() ? Verdict::Unknown : Verdict::No;
        }
    }
    if (item.kind == Item::Kind::Name) {
        return name;
    }
    return AllOf(name, JudgeSpans(item.spans, tail));
}

Verdict TownRule::JudgeSpans(const std::vector<Span>& spans, const WrittenTail& tail) {
    Verdict verdict = Verdict::No;
    for (const Span& span : spans) {
        Verdict one = Verdict::Yes;
        // A span held to one 丁目 first needs the tail's 丁目 to equal it. A mismatch stays No even
        // when the span's own value is unknown, because AllOf keeps the lower verdict.
        if (span.chome != 0) {
            const auto chome = tail.Value(NumberUnit::Chome);
            one = !chome ? Verdict::Unknown : *chome == span.chome ? Verdict::Yes : Verdict::No;
        }
        const auto value = tail.Value(span.unit);
        if (!value) {
            one = AllOf(one, Verdict::Unknown);
        } else if (*value < span.low || *value > span.high) {
            one = Verdict::No;
        }
        verdict = AnyOf(verdict, one);
    }
    return verdict;
}
