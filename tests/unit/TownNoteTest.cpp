// The list's notes read as rules, and a written address's part after its
// town area read for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/AnsiString.h"
#include "postal/AddressText.h"
#include "postal/TownNote.h"

namespace {

std::u16string K(const std::string& utf8) {
    return AddressKey(Utf8ToWide(utf8));
}

// Each counter labels the number before it, and ３Ｆ gives floor 3; what follows the last number is
// kept as the rest.
TEST(WrittenTail, NumbersWithTheirCounters) {
    const std::u16string text = K("２０丁目１番２号見本ビル３Ｆ");
    const WrittenTail tail(text);
    EXPECT_EQ(tail.Value(NumberUnit::Chome), 20);
    EXPECT_EQ(tail.Value(NumberUnit::Banchi), 1);
    EXPECT_EQ(tail.Value(NumberUnit::Go), 2);
    EXPECT_EQ(tail.Floor(), 3);
    EXPECT_FALSE(tail.Basement());
    EXPECT_EQ(tail.HasChome(), true);
    EXPECT_EQ(WideToUtf8(tail.AfterNumbers()), "見本ビル3F");
}

TEST(WrittenTail, NumbersWithoutCountersStandAsTheRuleAsks) {
    const std::u16string text = K("２０－１－２");
    const WrittenTail tail(text);
    EXPECT_EQ(tail.Value(NumberUnit::Chome), 20);
    EXPECT_EQ(tail.Value(NumberUnit::Banchi), 20);  // no 丁目 written: the first
    EXPECT_EQ(tail.HasChome(), true);               // three numbers
    // Two hyphen-joined numbers give no 丁目, where three do.
    const std::u16string two = K("１２３－４");
    EXPECT_EQ(WrittenTail(two).HasChome(), false);
}

// The 字 prefix is dropped from the name, and the kanji numerals after the name read digit by
// digit: 一二三 gives 123.
TEST(WrittenTail, ASubAreaKanjiNumeralsAndABasement) {
    const std::u16string area = K("字十里塚一二三");
    const WrittenTail tail(area);
    EXPECT_EQ(WideToUtf8(tail.Name()), "十里塚");
    EXPECT_EQ(tail.Value(NumberUnit::Banchi), 123);
    const std::u16string word = K("三井ビル");
    // A numeral inside a word stays part of the name.
    EXPECT_EQ(WideToUtf8(WrittenTail(word).Name()), "三井ビル");  // a numeral in a word
    const std::u16string kanji = K("二丁目十一－一");
    // 十一 reads as 11, not as the digits 1 and 1.
    EXPECT_EQ(WrittenTail(kanji).Value(NumberUnit::Banchi), 11);
    const std::u16string basement = K("１－２見本ビル地下１階");
    EXPECT_TRUE(WrittenTail(basement).Basement());
    // 地下１階 marks a basement and leaves no floor value.
    EXPECT_FALSE(WrittenTail(basement).Value(NumberUnit::Floor));
    const std::u16string b1 = K("１－２見本ビルB1F");
    EXPECT_TRUE(WrittenTail(b1).Basement());
}

// One note, one written tail and the verdict expected for them.
struct Judged {
    std::string note;
    std::string tail;
    Verdict verdict;
};

// Notes with ranges (～), lists (、), 以上, exclusions (を除く), bracketed exceptions, floors and 地割. An
// empty or bare-number tail gives Unknown where the note names something the tail does not state.
// 熊ノ滝 is expected to match 熊の滝.
TEST(TownRule, NotesJudgeWhatIsWrittenAfterTheTownArea) {
    const std::vector<Judged> cases = {
        {"１～１９丁目", "２丁目", Verdict::Yes},
        {"１～１９丁目", "２０丁目", Verdict::No},
        {"１～１９丁目", "５－１－２", Verdict::Yes},
        {"１～１９丁目", "", Verdict::Unknown},
        {"１、３、５丁目", "３丁目", Verdict::Yes},
        {"１、３、５丁目", "４丁目", Verdict::No},
        {"１２～２２、１２７～１４０、１７２３－３番地", "１３０－２", Verdict::Yes},
        {"１２～２２、１２７～１４０、１７２３－３番地", "１７２３", Verdict::Yes},
        {"１２～２２、１２７～１４０、１７２３－３番地", "１００", Verdict::No},
        {"４３０番地以上", "５００", Verdict::Yes},
        {"４３０番地以上", "２", Verdict::No},
        {"３丁目５、１３番地", "３丁目１３", Verdict::Yes},
        {"３丁目５、１３番地", "２丁目１３", Verdict::No},
        {"十里塚", "十里塚１２", Verdict::Yes},
        {"十里塚", "字十里塚１２", Verdict::Yes},
        {"十里塚", "上野１２", Verdict::No},
        {"十里塚", "１２", Verdict::Unknown},
        {"乙影山、熊の滝", "熊ノ滝５", Verdict::Yes},
        {"下久保「１７４を除く」、柳沢", "下久保３", Verdict::Yes},
        {"乙を除く", "甲１２", Verdict::Yes},
        {"乙を除く", "乙１２", Verdict::No},
        {"丁目", "２丁目３", Verdict::Yes},
        {"丁目", "１２３", Verdict::No},
        {"番地", "１２３", Verdict::Yes},
        {"大字", "１２３", Verdict::Yes},
        {"大字", "１－２－３", Verdict::No},
        {"１５階", "１５階", Verdict::Yes},
        {"１５階", "１６Ｆ", Verdict::No},
        {"地階・階層不明", "", Verdict::Yes},
        {"地階・階層不明", "地下２階", Verdict::Yes},
        {"地階・階層不明", "３階", Verdict::No},
        {"第９地割～第１１地割", "第１０地割１２", Verdict::Yes},
        {"第９地割～第１１地割", "第１２地割", Verdict::No},
        {"第２地割「７０～１３６」～第４地割「３～１１」", "第３地割", Verdict::Yes},
        {"一区、二区", "２区", Verdict::Yes},
    };
    for (const Judged& c : cases) {
        SCOPED_TRACE(c.note + " / " + c.tail);
        const std::u16string note = K(c.note);
        const std::u16string text = K(c.tail);
        // No street is given, so only the note and the tail decide.
        EXPECT_EQ(static_cast<int>(TownRule(note).Judge(WrittenTail(text), {})),
                  static_cast<int>(c.verdict));
    }
}

TEST(TownRule, TheRestOfATownAreaAndKyotoStreets) {
    // A rule with no note, その他 and 次のビルを除く all take the rest of the town area; a numbered note
    // does not.
    EXPECT_TRUE(TownRule().TakesTheRest());
    EXPECT_TRUE(TownRule(K("その他")).TakesTheRest());
    EXPECT_TRUE(TownRule(K("次のビルを除く")).TakesTheRest());
    EXPECT_FALSE(TownRule(K("１丁目")).TakesTheRest());

    // Kyoto-style notes that name a place by the streets that cross there.
    const std::u16string note = K("蛸薬師通麸屋町西入、富小路通蛸薬師上る");
    const TownRule streets(note);
    EXPECT_TRUE(streets.OfStreets());
    // Spellings with ル or る, with 上がる, or without 通 must all match the note.
    for (const std::string written : {"蛸薬師通麸屋町西入ル", "蛸薬師通麸屋町西入る",
                                      "蛸薬師麸屋町西入", "富小路通蛸薬師上がる"}) {
        SCOPED_TRACE(written);
        // A town name follows the street, so the street's end must stop before it.
        const std::u16string text = K(written + "油屋町");
        const auto street = FindStreet(text, false);
        ASSERT_TRUE(street);
        EXPECT_EQ(WideToUtf8(text.substr(street->end)), "油屋町");
        // The tail is empty, so the street alone decides.
        EXPECT_EQ(streets.Judge(WrittenTail(), street->street), Verdict::Yes);
    }
    const std::u16string other = K("柳馬場通姉小路下る油屋町");
    EXPECT_EQ(streets.Judge(WrittenTail(), FindStreet(other)->street), Verdict::No);
    // With no street found there is nothing to judge.
    EXPECT_EQ(streets.Judge(WrittenTail(), {}), Verdict::Unknown);
    // 上る４丁目: blocks along the street, not the town area's 丁目.
    const std::u16string blocks = K("堀川通寺之内上る４丁目天神北町");
    EXPECT_EQ(WideToUtf8(blocks.substr(FindStreet(blocks)->end)), "天神北町");
    // 西入江町 holds 西入 inside a town name, and no street is found in it.
    EXPECT_FALSE(FindStreet(K("西入江町")));
}

TEST(TownNote, ATownAreaSplitIntoItsNameAndNote) {
    // With two bracketed groups, the note is the last one and neither group stays in the name.
    const auto parts = SplitTown(u"名駅ミッドランドスクエア（高層棟）（２９階）");
    EXPECT_EQ(parts.name, u"名駅ミッドランドスクエア");
    EXPECT_EQ(parts.note, u"２９階");
    // 「」 brackets inside the note are kept as they stand.
    EXPECT_EQ(SplitTown(u"大江（１丁目、２丁目「６５１番地」以外）").note,
              u"１丁目、２丁目「６５１番地」以外");
    EXPECT_EQ(SplitTown(u"旭ケ丘").note, u"");
    // The reading loses its bracketed part in both full-width and half-width forms.
    EXPECT_EQ(ReadingName(u"キタ１ジョウニシ（１−１９チョウメ）"), u"キタ１ジョウニシ");
    EXPECT_EQ(ReadingName(u"ｷﾀ1ｼﾞｮｳﾆｼ(1-19ﾁｮｳﾒ)"), u"ｷﾀ1ｼﾞｮｳﾆｼ");
}

}  // namespace
