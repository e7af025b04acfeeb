/*
 * Builds the address key, the folded form in which the list's names and written addresses are
 * compared. AddressKeyInto runs three passes in order. FoldCharacters works one character at a
 * time: compatibility forms from the generated table, kanji variants, hiragana to katakana, small
 * and voiced kana, Latin case, dashes, wave dashes, spaces and quotes. FoldInContext then needs
 * those results to judge each character by its neighbours. NumeralsAsDigits last turns kanji
 * numerals before a counter into ASCII digits. The exported helpers read numbers, counters and
 * house numbers in that key form.
 */
#include "AddressText.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <iterator>

namespace {

#include "AddressFoldTable.inc"

// Variant forms of kanji that people write (from habit, from a family
// register, from a font) where the list writes the common form, and a few
// that the list itself writes both ways from place to place: both sides fold
// to one. NFKC leaves these alone, being distinct characters.
struct Variant {
    // `from` is a char32_t because some variants lie beyond the BMP (𠮷); every `to` fits in one
    // UTF-16 unit.
    char32_t from;
    char16_t to;
};
// Kept unsorted; SortedVariants sorts a copy once for the binary search in VariantFold.
constexpr std::array kVariants = {
    Variant{U'髙', u'高'}, Variant{U'﨑', u'崎'}, Variant{U'嵜', u'崎'}, Variant{U'碕', u'崎'},
    Variant{U'邊', u'辺'}, Variant{U'邉', u'辺'}, Variant{U'巿', u'市'}, Variant{U'澤', u'沢'},
    Variant{U'濱', u'浜'}, Variant{U'濵', u'浜'}, Variant{U'齋', u'斎'}, Variant{U'齊', u'斉'},
    Variant{U'龍', u'竜'}, Variant{U'國', u'国'}, Variant{U'圀', u'国'}, Variant{U'廣', u'広'},
    Variant{U'櫻', u'桜'}, Variant{U'嶋', u'島'}, Variant{U'嶌', u'島'}, Variant{U'冨', u'富'},
    Variant{U'德', u'徳'}, Variant{U'惠', u'恵'}, Variant{U'條', u'条'}, Variant{U'舘', u'館'},
    Variant{U'檜', u'桧'}, Variant{U'槇', u'槙'}, Variant{U'籠', u'篭'}, Variant{U'藪', u'薮'},
    Variant{U'籔', u'薮'}, Variant{U'峯', u'峰'}, Variant{U'栁', u'柳'}, Variant{U'曾', u'曽'},
    Variant{U'萬', u'万'}, Variant{U'壽', u'寿'}, Variant{U'眞', u'真'}, Variant{U'圓', u'円'},
    Variant{U'與', u'与'}, Variant{U'縣', u'県'}, Variant{U'區', u'区'}, Variant{U'學', u'学'},
    Variant{U'會', u'会'}, Variant{U'實', u'実'}, Variant{U'寳', u'宝'}, Variant{U'寶', u'宝'},
    Variant{U'豐', u'豊'}, Variant{U'藏', u'蔵'}, Variant{U'來', u'来'}, Variant{U'淺', u'浅'},
    Variant{U'龜', u'亀'}, Variant{U'渕', u'淵'}, Variant{U'桒', u'桑'}, Variant{U'穗', u'穂'},
    Variant{U'瀨', u'瀬'}, Variant{U'賴', u'頼'}, Variant{U'彌', u'弥'}, Variant{U'禮', u'礼'},
    Variant{U'靈', u'霊'}, Variant{U'鐵', u'鉄'}, Variant{U'驛', u'駅'}, Variant{U'戶', u'戸'},
    Variant{U'舍', u'舎'}, Variant{U'莊', u'荘'}, Variant{U'邨', u'村'}, Variant{U'增', u'増'},
    Variant{U'崗', u'岡'}, Variant{U'鷗', u'鴎'}, Variant{U'鄕', u'郷'}, Variant{U'郞', u'郎'},
    Variant{U'黑', u'黒'}, Variant{U'團', u'団'}, Variant{U'蘆', u'芦'}, Variant{U'禰', u'祢'},
    Variant{U'鶯', u'鴬'}, Variant{U'亞', u'亜'}, Variant{U'靑', u'青'}, Variant{U'淸', u'清'},
    Variant{U'稻', u'稲'}, Variant{U'溪', u'渓'}, Variant{U'嶽', u'岳'}, Variant{U'瀧', u'滝'},
    Variant{U'舩', u'船'}, Variant{U'杦', u'杉'}, Variant{U'埜', u'野'}, Variant{U'岺', u'嶺'},
    Variant{U'巖', u'巌'}, Variant{U'廐', u'厩'}, Variant{U'晄', u'晃'}, Variant{U'凛', u'凜'},
    Variant{U'壺', u'壷'}, Variant{U'驒', u'騨'}, Variant{U'擧', u'挙'}, Variant{U'聯', u'連'},
    Variant{U'榮', u'栄'}, Variant{U'塲', u'場'}, Variant{U'冩', u'写'}, Variant{U'狹', u'狭'},
    Variant{U'硏', u'研'}, Variant{U'剱', u'剣'}, Variant{U'劍', u'剣'}, Variant{U'劔', u'剣'},
    Variant{U'﨔', u'欅'}, Variant{U'𠮷', u'吉'}, Variant{U'𡈽', u'土'}, Variant{U'𣘺', u'橋'},
    Variant{U'𦚰', u'脇'}, Variant{U'𥔎', u'崎'},
};

// Sorted on first use; a function-local static is initialised once even across threads.
const std::array<Variant, kVariants.size()>& SortedVariants() {
    static const auto sorted = [] {
        auto table = kVariants;
        std::sort(table.begin(), table.end(),
                  [](const Variant& a, const Variant& b) { return a.from < b.from; });
        return table;
    }();
    return sorted;
}

// The unified kanji that have a variant in the table, for the common case
// of one that has none.
constexpr char32_t kKanjiFirst = 0x4E00;
constexpr char32_t kKanjiLast = 0x9FFF;

// One bit for each character from U+4E00 to U+9FFF lets FoldCharacters copy a kanji without a
// variant, skipping the binary search. Callers must pass a character in that range, since
// bitset::test throws out_of_range outside it.
bool IsVariantKanji(char32_t c) {
    static const auto variants = [] {
        std::bitset<kKanjiLast - kKanjiFirst + 1> bits;
        for (const Variant& v : kVariants) {
            if (v.from >= kKanjiFirst && v.from <= kKanjiLast) {
                bits.set(v.from - kKanjiFirst);
            }
        }
        return bits;
    }();
    return variants.test(c - kKanjiFirst);
}

char32_t VariantFold(char32_t c) {
    // Every `from` in the table is at or above U+4E00, so nothing below it can have a variant.
    if (c < 0x4E00) {
        return c;
    }
    const auto& table = SortedVariants();
    const auto it = std::lower_bound(table.begin(), table.end(), c,
                                     [](const Variant& v, char32_t key) { return v.from < key; });
    if (it == table.end() || it->from != c) {
        return c;
    }
    return it->to;
}

bool InFoldRanges(char32_t c) {
    // Only characters in these ranges are looked up in the generated table; any other character is
    // treated as having no compatibility form.
    return (c >= 0xA0 && c <= 0xFF) || (c >= 0x2000 && c <= 0x33FF) ||
           (c >= 0xF900 && c <= 0xFFEF) || (c >= 0x2F800 && c <= 0x2FA1F);
}

// The NFKC form of `c` from the generated table, or empty.
std::u16string_view CompatibilityFold(char32_t c) {
    if (!InFoldRanges(c)) {
        return {};
    }
    const auto* const end = std::end(kFoldFrom);
    // kFoldFrom must be sorted for lower_bound. The entry at index i maps to the slice of kFoldTo
    // from kFoldStart[i] to kFoldStart[i + 1].
    const auto* const it = std::lower_bound(std::begin(kFoldFrom), end, c);
    if (it == end || *it != c) {
        return {};
    }
    const auto index = static_cast<std::size_t>(it - std::begin(kFoldFrom));
    return std::u16string_view(kFoldTo + kFoldStart[index],
                               kFoldStart[index + 1] - kFoldStart[index]);
}

constexpr char16_t kSpace = u' ';
constexpr char16_t kCombiningVoiced = 0x3099;
constexpr char16_t kCombiningSemiVoiced = 0x309A;
constexpr char16_t kLongVowel = u'ー';

bool IsHyphenLike(char32_t c) {
    // Every dash-like character becomes '-', so a house number keys the same whichever dash it was
    // written with.
    switch (c) {
        case U'-':
        case 0x2010:
        case 0x2011:
        case 0x2012:
        case 0x2013:
        case 0x2014:
        case 0x2015:
        case 0x2043:
        case 0x2212:
        case 0x2500:
        case 0x2501:
        case 0xFE58:
        case 0xFE63:
            return true;
        default:
            return false;
    }
}

bool IsWaveDash(char32_t c) {
    return c == U'~' || c == 0x301C || c == 0x3030 || c == 0x223C;
}

bool IsSpaceLike(char32_t c) {
    // U+FFFD counts as a space, so a replacement character from undecodable input separates words
    // rather than joining them.
    return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0x3000 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0xFFFD;
}

// Quotation marks, as a cell of a CSV file or a copied text may stand in
// them, and commas between the parts of an address: no part of any name.
// (The ideographic comma stays: the list's notes list their parts with it.)
bool IsQuote(char32_t c) {
    // Each of these becomes a space, which FoldInContext then drops unless it stands between
    // numbers.
    return c == U'"' || c == U'\'' || c == U',' || c == 0x2018 || c == 0x2019 || c == 0x201C ||
           c == 0x201D;
}

bool IsInvisible(char32_t c) {
    // Zero-width characters and variation selectors are dropped outright, so a kanji with a
    // selector keys as the bare kanji.
    return c == 0x200B || c == 0x200C || c == 0x200D || c == 0x2060 || c == 0xFEFF ||
           (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

// The voiced (or semi-voiced) form of a katakana, or 0.
char16_t Voiced(char16_t base, bool semi) {
    // Uses the katakana layout. From カ to チ, unvoiced and voiced forms alternate, so an even
    // offset takes +1 (カ→ガ). ッ breaks that run, hence ツ, テ and ト are listed apart. ハ to ホ come in
    // triples (ハ バ パ), so +1 is voiced and +2 semi-voiced. An already voiced kana such as ガ (odd
    // offset) returns 0.
    if (!semi) {
        if ((base >= u'カ' && base <= u'チ' && (base - u'カ') % 2 == 0) || base == u'ツ' ||
            base == u'テ' || base == u'ト') {
            return static_cast<char16_t>(base + 1);
        }
        if (base >= u'ハ' && base <= u'ホ' && (base - u'ハ') % 3 == 0) {
            return static_cast<char16_t>(base + 1);
        }
        if (base == u'ウ') {
            return u'ヴ';
        }
        if (base == u'ヽ') {
            return u'ヾ';
        }
        return 0;
    }
    if (base >= u'ハ' && base <= u'ホ' && (base - u'ハ') % 3 == 0) {
        return static_cast<char16_t>(base + 2);
    }
    return 0;
}

// Katakana as the key holds them: small ones large, ヂ ヅ ヲ as ジ ズ オ.
// ヵ and ヶ wait for their neighbours (ContextFold).
char16_t PlainKatakana(char16_t c) {
    // Each small kana listed sits one below its large form (ァ→ア). ヂ, ヅ and ヲ merge with ジ, ズ and オ
    // so that readings written either way match.
    switch (c) {
        case u'ァ':
        case u'ィ':
        case u'ゥ':
        case u'ェ':
        case u'ォ':
        case u'ャ':
        case u'ュ':
        case u'ョ':
            return static_cast<char16_t>(c + 1);
        case u'ッ':
            return u'ツ';
        case u'ヮ':
            return u'ワ';
        case u'ヂ':
            return u'ジ';
        case u'ヅ':
            return u'ズ';
        case u'ヲ':
            return u'オ';
        default:
            return c;
    }
}

// UTF-16 encoding. For example, U+20000 becomes 0x0000 after the subtraction, giving D800+0 = D800
// and DC00+0 = DC00.
void AppendCodePoint(char32_t c, std::u16string& out) {
    if (c >= 0x10000) {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
        out += static_cast<char16_t>(c);
    }
}

// One character after the compatibility fold, folded further into `out`.
void AppendFoldedCharacter(char32_t c, std::u16string& out) {
    // The variant fold comes first, so a character produced by the compatibility table is also
    // folded to the common form.
    c = VariantFold(c);
    if (c == kCombiningVoiced || c == kCombiningSemiVoiced) {
        // Joined to the kana before it; a mark on nothing is dropped.
        if (!out.empty()) {
            // out.back() is already plain katakana, so ハ followed by the semi-voiced mark becomes
            // パ. A mark after a kana with no voiced form changes nothing and is dropped.
            if (const char16_t voiced = Voiced(out.back(), c == kCombiningSemiVoiced)) {
                out.back() = PlainKatakana(voiced);
            }
        }
        return;
    }
    // Hiragana, and the hiragana iteration marks ゝ ゞ, sit 0x60 below their katakana.
    if (c >= 0x3041 && c <= 0x3096) {
        c += 0x60;  // hiragana to katakana
    } else if (c == 0x309D || c == 0x309E) {
        c += 0x60;
    }
    // ・ (U+30FB) and ー (U+30FC) are outside this range and fall through unchanged, as do ヽ and ヾ.
    if (c >= 0x30A1 && c <= 0x30FA) {
        out += PlainKatakana(static_cast<char16_t>(c));
        return;
    }
    // Uppercase, so the 'f' of "5f" becomes the F that FoldInContext's floor check looks for.
    if (c >= U'a' && c <= U'z') {
        out += static_cast<char16_t>(c - U'a' + U'A');
        return;
    }
    if (IsHyphenLike(c)) {
        out += u'-';
        return;
    }
    if (IsWaveDash(c)) {
        out += u'~';
        return;
    }
    if (IsInvisible(c)) {
        return;
    }
    if (IsSpaceLike(c) || IsQuote(c)) {
        out += kSpace;
        return;
    }
    AppendCodePoint(c, out);
}

// The fold character by character: compatibility forms, variants, kana.
void FoldCharacters(std::u16string_view text, std::u16string& out) {
    // Two fast paths skip the table. A kanji without a variant is copied as is. ASCII and kana go
    // straight to AppendFoldedCharacter, except the spacing voiced marks, which need the shift
    // below.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // Most of an address: kanji without a variant, kana, ASCII.
        if (c >= kKanjiFirst && c <= kKanjiLast && !IsVariantKanji(c)) {
            out += static_cast<char16_t>(c);
            continue;
        }
        if (c < 0x80 || (c >= 0x3041 && c <= 0x30FA && c != 0x309B && c != 0x309C)) {
            AppendFoldedCharacter(c, out);
            continue;
        }
        // A valid surrogate pair is joined into one code point before any lookup. A lone surrogate
        // becomes a space.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            out += kSpace;  // a lone surrogate is no character
            continue;
        }
        if (c == 0x309B || c == 0x309C) {
            // U+309B and U+309C sit two above the combining marks U+3099 and U+309A, which
            // AppendFoldedCharacter joins to the kana before them.
            c -= 2;  // the spacing voiced sound marks, as the combining ones
        }
        if (c >= 0xFF01 && c <= 0xFF5E) {
            // For example, full-width １ (U+FF11) minus 0xFEE0 gives '1' (U+0031). The result is
            // below U+00A0, so the table lookup finds nothing and it is folded as ASCII.
            c -= 0xFEE0;  // full-width ASCII, the commonest case of the table
        }
        const std::u16string_view folded = CompatibilityFold(c);
        if (folded.empty()) {
            AppendFoldedCharacter(c, out);
            continue;
        }
        // A compatibility form may span several units or hold a surrogate pair; each code point in
        // it is folded in turn.
        for (std::size_t k = 0; k < folded.size(); ++k) {
            char32_t f = folded[k];
            if (f >= 0xD800 && f <= 0xDBFF && k + 1 < folded.size()) {
                f = 0x10000 + ((f - 0xD800) << 10) + (folded[k + 1] - 0xDC00);
                ++k;
            }
            AppendFoldedCharacter(f, out);
        }
    }
}

// The folds that depend on the neighbours: spaces, ー after a digit, ケ and
// ノ between names, の between numbers.
void FoldInContext(std::u16string& text) {
    // Compacts in place. kept never exceeds i, so a write never overwrites an unread character.
    // `before` is the last character kept, after this pass's folds; `after` is the first character
    // past any run of spaces, not yet folded by this pass.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        const char16_t before = kept > 0 ? text[kept - 1] : u'\0';
        std::size_t j = i + 1;
        while (c == kSpace && j < text.size() && text[j] == kSpace) {
            ++j;
        }
        const char16_t after = j < text.size() ? text[j] : u'\0';
        // A run of spaces collapses to one decision. It is dropped unless digits stand on both
        // sides. For example, 20 1 2 becomes 20-1-2, while 60 45階 becomes 60・45階, so the
        // building's number and the floor stay apart.
        if (c == kSpace) {
            i = j - 1;
            if (IsKeyDigit(before) && IsKeyDigit(after)) {
                // Between two numbers, a hyphen (２０ １ ２); before a floor,
                // a mark that keeps a building's number apart from it
                // (サンシャイン６０ ４５階).
                std::size_t k = j;
                while (k < text.size() && IsKeyDigit(text[k])) {
                    ++k;
                }
                const bool floor = k < text.size() && (text[k] == u'階' || text[k] == u'F');
                text[kept++] = floor ? u'・' : u'-';
            }
            continue;
        }
        // ー after a digit is a hyphen (2ー3 → 2-3).
        if (c == kLongVowel && IsKeyDigit(before)) {
            c = u'-';
        } else if (c == u'ヶ' || c == u'ヵ' || c == u'ケ' || c == u'ガ') {
            if (IsNameCharacter(before) && IsKanji(after)) {
                c = u'ケ';
            } else if (c == u'ヶ') {
                c = u'ケ';
            } else if (c == u'ヵ') {
                c = u'カ';
            }
        } else if (c == u'之' && IsKanji(before) && IsKanji(after)) {
            c = u'ノ';
        } else if (c == u'ノ' && IsKeyDigit(before) && IsKeyDigit(after)) {
            c = u'-';
        }
        text[kept++] = c;
    }
    text.resize(kept);
}

// CounterLength takes the first counter that prefixes the text, so 丁目 and the 番 compounds must
// come before 丁 and 番.
constexpr std::array<std::u16string_view, 13> kCounters = {
    u"丁目", u"番町", u"番丁", u"番地", u"番割", u"地割", u"丁",
    u"条",   u"線",   u"番",   u"号",   u"区",   u"階",
};

int NumeralDigit(char16_t c) {
    switch (c) {
        case u'〇':
        case u'零':
            return 0;
        case u'一':
        case u'壱':
            return 1;
        case u'二':
        case u'弐':
            return 2;
        case u'三':
        case u'参':
            return 3;
        case u'四':
            return 4;
        case u'五':
            return 5;
        case u'六':
            return 6;
        case u'七':
            return 7;
        case u'八':
            return 8;
        case u'九':
            return 9;
        default:
            return -1;
    }
}

// 0 means the character is no power of ten.
int NumeralPower(char16_t c) {
    switch (c) {
        case u'十':
        case u'拾':
            return 10;
        case u'百':
            return 100;
        case u'千':
            return 1000;
        default:
            return 0;
    }
}

// Kanji numerals before a counter as digits.
void NumeralsAsDigits(std::u16string& text) {
    std::u16string out;
    std::size_t copied = 0;
    // Only a run whose value is valid and that a counter directly follows is converted (二丁目 →
    // 2丁目), so a numeral that is part of a name stays as written. out is filled only from the
    // first conversion; with none, text is left untouched.
    for (std::size_t i = 0; i < text.size();) {
        if (!IsKanjiNumeral(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && IsKanjiNumeral(text[end])) {
            ++end;
        }
        const auto value = KanjiNumeralValue(std::u16string_view(text).substr(i, end - i));
        if (value && CounterLength(std::u16string_view(text).substr(end)) > 0) {
            out.append(text, copied, i - copied);
            for (const char ch : std::to_string(*value)) {
                out += static_cast<char16_t>(ch);
            }
            copied = end;
        }
        i = end;
    }
    if (copied > 0) {
        out.append(text, copied, std::u16string::npos);
        text.swap(out);
    }
}

// Index 0 is empty so that 10 and 20 end with ジユウ alone. The readings are in key form, with small
// ユ already large.
constexpr std::array<std::u16string_view, 10> kDigitReadings = {
    u"", u"イチ", u"ニ", u"サン", u"ヨン", u"ゴ", u"ロク", u"ナナ", u"ハチ", u"キユウ",
};

}  // namespace

// Only ASCII digits, because the fold has already turned full-width digits into ASCII.
bool IsKeyDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool IsKanji(char16_t c) {
    // D840–D87F are high surrogates, so the first unit of a supplementary kanji counts as a kanji;
    // 々, 〆 and the compatibility ideographs count too.
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || c == u'々' ||
           c == u'〆' || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xD840 && c <= 0xD87F);
}

bool IsKatakana(char16_t c) {
    return c >= 0x30A1 && c <= 0x30FE;
}

bool IsNameCharacter(char16_t c) {
    return IsKanji(c) || IsKatakana(c);
}

bool IsKanjiNumeral(char16_t c) {
    return NumeralDigit(c) >= 0 || NumeralPower(c) > 0;
}

std::optional<int> KanjiNumeralValue(std::u16string_view run) {
    if (run.empty()) {
        return std::nullopt;
    }
    // A run with no 十, 百 or 千 is read positionally, at most six digits (二〇 → 20). Otherwise it is
    // read additively. Each power takes the digit before it, or 1, and powers must fall strictly.
    // For 二十三: 二 sets digit 2, 十 adds 20, and the final 三 adds 3, giving 23. 千二百 gives 1200.
    const bool positional = std::none_of(run.begin(), run.end(), NumeralPower);
    int total = 0;
    if (positional) {
        if (run.size() > 6) {
            return std::nullopt;
        }
        for (const char16_t c : run) {
            total = total * 10 + NumeralDigit(c);
        }
        return total;
    }
    int digit = -1;
    int lastPower = 10000;
    for (const char16_t c : run) {
        const int power = NumeralPower(c);
        if (power == 0) {
            if (digit >= 0) {
                return std::nullopt;  // 二三十
            }
            digit = NumeralDigit(c);
            continue;
        }
        if (power >= lastPower) {
            return std::nullopt;  // 十十, 十百
        }
        total += (digit < 0 ? 1 : digit) * power;
        lastPower = power;
        digit = -1;
    }
    return total + std::max(digit, 0);
}

std::size_t CounterLength(std::u16string_view text) {
    for (const std::u16string_view counter : kCounters) {
        if (text.starts_with(counter)) {
            return counter.size();
        }
    }
    return 0;
}

// A hyphen, ノ, 号, or a 番 that does not begin 番町, 番丁 or 番割 starts a house number. So 番地 counts.
bool StartsHouseNumber(std::u16string_view text) {
    if (text.empty()) {
        return false;
    }
    if (text.front() == u'-' || text.front() == u'ノ') {
        return true;
    }
    return (text.starts_with(u"番") && !text.starts_with(u"番町") && !text.starts_with(u"番丁") &&
            !text.starts_with(u"番割")) ||
           text.starts_with(u"号");
}

// On success pos is left just past the last digit. Long runs are capped at 1000000 so the int
// never overflows. With no digit at pos, pos is unchanged.
std::optional<int> ReadDigits(std::u16string_view text, std::size_t& pos) {
    if (pos >= text.size() || !IsKeyDigit(text[pos])) {
        return std::nullopt;
    }
    constexpr int kMost = 1000000;
    int value = 0;
    for (; pos < text.size() && IsKeyDigit(text[pos]); ++pos) {
        value = std::min(kMost, value * 10 + (text[pos] - u'0'));
    }
    return value;
}

std::u16string NumberReading(int value) {
    // Only 1 to 99 have a reading, empty otherwise. 21 gives ニ + ジユウ + イチ, and 15 gives ジユウゴ.
    if (value <= 0 || value >= 100) {
        return {};
    }
    std::u16string reading;
    const int tens = value / 10;
    if (tens > 1) {
        reading += kDigitReadings[static_cast<std::size_t>(tens)];
    }
    if (tens > 0) {
        reading += u"ジユウ";
    }
    reading += kDigitReadings[static_cast<std::size_t>(value % 10)];
    return reading;
}

void AddressKeyInto(std::u16string_view text, std::u16string& out) {
    // The order matters. FoldInContext needs folded kana and ASCII digits to judge neighbours.
    // NumeralsAsDigits runs after the spaces have gone, so 二 丁目 becomes 二丁目 and then 2丁目.
    out.clear();
    FoldCharacters(text, out);
    FoldInContext(out);
    NumeralsAsDigits(out);
}

std::u16string_view WithoutAza(std::u16string_view text) {
    // Returns a view into `text`, without copying.
    if (text.starts_with(u"大字")) {
        return text.substr(2);
    }
    if (text.starts_with(u"字")) {
        return text.substr(1);
    }
    return text;
}

std::u16string AddressKey(std::u16string_view text) {
    std::u16string key;
    AddressKeyInto(text, key);
    return key;
}
