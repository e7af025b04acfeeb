#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The one form in which written addresses and the national list's names and
// readings are compared: the address key. The same fold is made on both sides,
// so that what people write in several ways meets what the list writes in one:
//
// - compatibility forms as NFKC folds them: full-width letters and digits,
//   half-width katakana (with their voiced sound marks), circled numbers,
//   Kangxi radicals, compatibility ideographs;
// - variant kanji forms that the list writes in one way (髙 高, 﨑 崎, 邊 辺,
//   巿 市 and the like);
// - hiragana as katakana, small kana as large ones, ヂ ヅ ヲ as ジ ズ オ, so
//   that a reading in hiragana or katakana, full or half width, meets the
//   list's;
// - ケ, ヶ, が, ヵ between two names (旭ケ丘, 旭ヶ丘, 旭が丘) as ケ; の and 之
//   there (虎ノ門, 虎の門) as ノ;
// - no spaces of any width, no quotation marks; a space between two numbers
//   as a hyphen;
// - hyphen look-alikes (－ − ‐ ─ ‒ – — and ー after a digit) and の between
//   two numbers as "-"; wave dashes as "~"; Latin letters in upper case;
// - kanji numerals (一 … 九十九, 〇, 壱 弐 参 拾) before a counter (丁目, 丁,
//   条, 線, 番町, 番丁, 番地, 番, 号, 地割, 区, 階) as ASCII digits, so that
//   北１条西 meets 北一条西.
std::u16string AddressKey(std::u16string_view text);
// The same into a caller's buffer, reusing its storage.
void AddressKeyInto(std::u16string_view text, std::u16string& out);

// The text without a leading 大字 or 字, which name no part of a town area
// in the list (大字長野, 字塩入).
std::u16string_view WithoutAza(std::u16string_view text);

// Classes of the key's characters.
bool IsKeyDigit(char16_t c);
// Kanji (the unified ideographs, 々 and 〆), and the high half of a kanji
// beyond the first plane.
bool IsKanji(char16_t c);
bool IsKatakana(char16_t c);
// A character of a place's name in kanji or katakana.
bool IsNameCharacter(char16_t c);
// Kanji numerals, as the key holds them where no counter follows them.
bool IsKanjiNumeral(char16_t c);

// The value of a run of kanji numerals: 二十 and 二〇 are both 20; empty
// when the run is no number (十十).
std::optional<int> KanjiNumeralValue(std::u16string_view run);

// The counters of area numbers and house numbers that the key recognises,
// longest first: the length of the one that `text` begins with, else 0.
std::size_t CounterLength(std::u16string_view text);

// Whether the key text starts with a counter that numbers a house rather than
// an area (番地, 番, 号) or a hyphen or ノ after which a house number goes on.
bool StartsHouseNumber(std::u16string_view text);

// Reads the ASCII digits at text[pos]; advances pos past them. Values past
// a million are held at a million, so that no run of digits overflows.
std::optional<int> ReadDigits(std::u16string_view text, std::size_t& pos);

// A number as digits, then its reading in katakana as the key holds
// readings (イチ, ニ, …, ジユウ, ニジユウサン), for the readings that the
// list writes with digits (キタ１ジョウ).
std::u16string NumberReading(int value);
