#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The national list splits some town areas into several codes and says how in
// a note in brackets after the town area's name: 丁目 and 番地 ranges
// （１〜１９丁目）, lists （１、３、５丁目）, sub-areas （十里塚）, Kyoto's
// streets （蛸薬師通麸屋町西入、…）, floors of a building （１５階）, the rest
// of the town area （その他）, exceptions （○○を除く）. Here the note is read
// as a rule, and the written address after its town area as what the rule
// asks about. Both are in the address key's form (AddressKey).

// A town area's name and its note as the list writes them: the text before
// its first bracket, and what its last bracket holds
// (名駅ミッドランドスクエア（高層棟）（２９階）: 名駅ミッドランドスクエア and ２９階).
struct TownParts {
    std::u16string_view name;
    std::u16string_view note;
};
TownParts SplitTown(std::u16string_view town);

// A town area's reading without its note's (キタ１ジョウニシ（１−１９チョウメ）).
std::u16string_view ReadingName(std::u16string_view reading);

// What a number of an address counts.
enum class NumberUnit : std::uint8_t { None, Chome, Banchi, Go, Chiwari, Sen, Ku, Jo, Floor };

// The written address after its town area.
class WrittenTail {
  public:
    WrittenTail() = default;
    explicit WrittenTail(std::u16string_view tail);

    struct Number {
        int value = 0;
        NumberUnit unit = NumberUnit::None;
    };

    // The whole tail.
    std::u16string_view Text() const { return text_; }
    // The words before its first number (大字 and 字 left out): a sub-area, or
    // a building named before the number.
    std::u16string_view Name() const { return name_; }
    // Its numbers in order, with what they count where a counter says so; at
    // most kMostNumbers.
    static constexpr std::size_t kMostNumbers = 6;
    std::size_t NumberCount() const { return count_; }
    const Number& NumberAt(std::size_t i) const { return numbers_[i]; }
    bool StartsWithNumber() const { return startsWithNumber_; }
    // What follows the numbers: a building's name, a floor, an office.
    std::u16string_view AfterNumbers() const { return afterNumbers_; }

    // The number that counts `unit`: written with its counter, or read from
    // a number without one where it stands as that unit would (the first for
    // 丁目, the one after the 丁目 for 番地).
    std::optional<int> Value(NumberUnit unit) const;
    // Whether the address has a 丁目: written as such, or three numbers.
    std::optional<bool> HasChome() const;

    // A floor of a building (１５階, 15F), and whether it is below ground
    // (地下, B1).
    std::optional<int> Floor() const { return floor_; }
    bool Basement() const { return basement_; }

  private:
    std::size_t ReadNumbers(std::size_t pos);
    void ReadFloor(std::u16string_view rest);
    std::optional<int> Explicit(NumberUnit unit) const;
    std::optional<std::size_t> FirstPlain() const;

    std::u16string_view text_;
    std::u16string_view name_;
    std::u16string_view afterNumbers_;
    std::array<Number, kMostNumbers> numbers_{};
    std::size_t count_ = 0;
    bool startsWithNumber_ = false;
    std::optional<int> floor_;
    bool basement_ = false;
};

// Whether the text begins with a number as an address writes one: digits,
// or kanji numerals that stand as a number (一ノ二, 千六百十－一, not 三井).
bool StartsWithNumber(std::u16string_view text);

// Kyoto's way of writing where a place is: along one street from the
// crossing with another (蛸薬師通麸屋町西入ル). Returns the street part in one
// form (上る, 上ル and 上がる as 上ル; 東入ル as 東入; without 通) when `text`
// holds one, and where in `text` it ends.
struct StreetPart {
    std::u16string street;
    std::size_t end = 0;
};
// Without `needsDori`, the street's 通 may be left out (堀川七条上る), as people
// do in a city whose notes name streets.
std::optional<StreetPart> FindStreet(std::u16string_view text, bool needsDori = true);

// What a written address says to a note's rule.
enum class Verdict : std::uint8_t { No, Unknown, Yes };

// A town area's note read as a rule.
class TownRule {
  public:
    TownRule() = default;
    // The note's text in key form, without its outer brackets; the empty text
    // for a town area without a note.
    explicit TownRule(std::u16string_view note);

    // Whether the note is none, or stands for the rest of the town area
    // （その他, 次のビルを除く）: what no other note of the town area takes.
    bool TakesTheRest() const { return rest_; }
    // Whether the written address falls under the rule; `street` is the
    // Kyoto street written before the town area, or empty.
    Verdict Judge(const WrittenTail& tail, std::u16string_view street) const;
    // Whether the rule asks about floors of a building.
    bool OfFloors() const { return floors_; }
    // Whether the rule names Kyoto's streets.
    bool OfStreets() const { return streets_; }

  private:
    struct Span {
        NumberUnit unit = NumberUnit::None;
        int low = 0;
        int high = 0;
        int chome = 0;  // within this 丁目 only, when not 0
    };
    struct Item {
        enum class Kind : std::uint8_t { Numbers, Name, Street, HasChome, NoChome, UnknownFloor };
        Kind kind = Kind::Numbers;
        std::u16string name;
        std::vector<Span> spans;
    };

    // Where a span waits for the counter that a later number of the note
    // gives it (the 1 and 3 of 「１、３、５丁目」).
    struct SpanPlace {
        std::size_t item = 0;
        std::size_t span = 0;
    };
    void ReadPiece(std::u16string_view piece, std::vector<SpanPlace>& waiting);
    static Verdict JudgeItem(const Item& item, const WrittenTail& tail, std::u16string_view street);
    static Verdict JudgeSpans(const std::vector<Span>& spans, const WrittenTail& tail);

    std::vector<Item> items_;
    bool rest_ = true;
    bool excluding_ = false;
    bool floors_ = false;
    bool streets_ = false;
    int chomeContext_ = 0;  // while reading
};
