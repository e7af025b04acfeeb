// The address key: the one form in which written addresses and the list's
// names and readings meet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/AnsiString.h"
#include "postal/AddressText.h"

namespace {

// Goes through wide text both ways, so the tables can be written as UTF-8 literals.
std::string Key(const std::string& utf8) {
    return WideToUtf8(AddressKey(Utf8ToWide(utf8)));
}

struct Fold {
    std::string written;
    std::string key;
};

// EXPECT per row, with the input in the trace, so a table reports every fold that differs.
void ExpectKeys(const std::vector<Fold>& folds) {
    for (const Fold& f : folds) {
        SCOPED_TRACE(f.written);
        EXPECT_EQ(Key(f.written), f.key);
    }
}

// Full-width Latin and digits become ASCII, in upper case. Half-width kana become full-width
// katakana, and ｯ comes out as ツ rather than the small form. A voiced mark, spacing or combining,
// merges with the kana before it; one with nothing before it is dropped.
TEST(AddressKey, WidthsAndCompatibilityFormsFoldToOne) {
    ExpectKeys({
        {"ＡＢＣｄｅｆ１２３", "ABCDEF123"},
        {"ﾎｯｶｲﾄﾞｳ", "ホツカイドウ"},
        {"ﾊﾟｰｸ", "パーク"},
        {"カ゛", "ガ"},      // a spacing voiced mark
        {"か\u3099", "ガ"},  // a combining one
        {"゛あ", "ア"},      // a mark on nothing goes
        {"①丁目", "1丁目"},
        {"⼭⽥", "山田"},      // Kangxi radicals
        {"神\uFA19", "神神"},  // a compatibility ideograph
        {"㈱見本", "(株)見本"},
    });
}

// Small kana become large, so さっぽろ and サツポロ share one key. ヂ, ヅ and ヲ fold to ジ, ズ and オ.
TEST(AddressKey, KanaFoldToLargeKatakana) {
    ExpectKeys({
        {"あさひがおか", "アサヒガオカ"},
        {"さっぽろ", "サツポロ"},
        {"きゅうしゅう", "キユウシユウ"},
        {"ヂヅヲ", "ジズオ"},
        {"ヴ", "ヴ"},
    });
}

// ケ, ヶ, が, ガ and ヵ become ケ only between names. Inside a katakana word such as ガーデン or アメリカ they
// stay as they are. の and 之 become ノ between names; 之 alone is kept.
TEST(AddressKey, KeAndNoBetweenNamesFoldToOne) {
    ExpectKeys({
        {"旭ケ丘", "旭ケ丘"},
        {"旭ヶ丘", "旭ケ丘"},
        {"旭が丘", "旭ケ丘"},
        {"旭ガ丘", "旭ケ丘"},
        {"三ヵ所", "三ケ所"},
        {"ガーデン", "ガーデン"},  // not between names
        {"アメリカ村", "アメリカ村"},
        {"虎の門", "虎ノ門"},
        {"二之宮", "二ノ宮"},
        {"之", "之"},
    });
}

TEST(AddressKey, VariantKanjiFoldToTheCommonForm) {
    ExpectKeys({
        {"髙田", "高田"},
        {"﨑", "崎"},
        {"嵜", "崎"},
        {"渡邊", "渡辺"},
        {"渡邉", "渡辺"},
        {"巿", "市"},
        {"𠮷田", "吉田"},
        {"澤", "沢"},
    });
}

TEST(AddressKey, SpacesQuotesAndDashes) {
    ExpectKeys({
        {" 東京都　千代田区\t丸の内 ", "東京都千代田区丸ノ内"},
        {"１ ２", "1-2"},
        {"1　 2", "1-2"},
        {"\"東京都\"", "東京都"},
        {"東京都, 港区", "東京都港区"},
        {"１－２−３‐４―５─６ー７ｰ８-9", "1-2-3-4-5-6-7-8-9"},
        {"センター", "センター"},
        {"２０の１", "20-1"},
        {"1〜3", "1~3"},
        {"1～3", "1~3"},
        {"a\u200Bb", "AB"},  // a zero-width space is nothing
    });
}

// A kanji numeral becomes digits only when a counter such as 条, 丁目, 番, 地割 or 階 follows it. 九十九里
// and 三井 keep their kanji, and 十十 is no valid numeral, so it stays.
TEST(AddressKey, KanjiNumeralsBeforeACounterBecomeDigits) {
    ExpectKeys({
        {"北一条西", "北1条西"},
        {"北十一条西", "北11条西"},
        {"二十丁目", "20丁目"},
        {"二〇丁目", "20丁目"},
        {"九十九丁目", "99丁目"},
        {"百二十三番地", "123番地"},
        {"壱丁目", "1丁目"},
        {"一番町", "1番町"},
        {"東六番丁", "東6番丁"},
        {"第二十三地割", "第23地割"},
        {"十五階", "15階"},
        {"三井", "三井"},  // no counter
        {"九十九里", "九十九里"},
        {"十十丁目", "十十丁目"},  // no number
        {"一ノ瀬", "一ノ瀬"},
    });
}

// 〇 acts as a digit, so 三〇五 gives 305 and 二〇 gives 20. An ill-formed run such as 十十 or 二三十, or an
// empty one, gives a false result rather than a number.
TEST(AddressKey, KanjiNumeralValues) {
    const std::vector<std::pair<std::u16string, int>> values = {
        {u"一", 1},    {u"十", 10},      {u"二十", 20},     {u"二十三", 23}, {u"百", 100},
        {u"二〇", 20}, {u"三〇五", 305}, {u"千二百", 1200}, {u"拾", 10},     {u"九十九", 99},
    };
    for (const auto& [run, value] : values) {
        EXPECT_EQ(KanjiNumeralValue(run), value) << WideToUtf8(run);
    }
    EXPECT_FALSE(KanjiNumeralValue(u"十十"));
    EXPECT_FALSE(KanjiNumeralValue(u"二三十"));
    EXPECT_FALSE(KanjiNumeralValue(u""));
}

// Readings are in the key's form, with large kana: ジユウ, not ジュウ. 0 and 100 both give an empty
// reading.
TEST(AddressKey, NumbersAsTheyAreSaid) {
    EXPECT_EQ(NumberReading(1), u"イチ");
    EXPECT_EQ(NumberReading(10), u"ジユウ");
    EXPECT_EQ(NumberReading(23), u"ニジユウサン");
    EXPECT_EQ(NumberReading(0), u"");
    EXPECT_EQ(NumberReading(100), u"");
}

}  // namespace
