// The address finder on a small list of each form of town area: what people
// write, table by table, and the list's own forms and quirks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/AnsiString.h"
#include "platform/Exceptions.h"
#include "postal/AddressFinder.h"
#include "support/AddressSample.h"
#include "support/TempFolder.h"
#include "support/TestSupport.h"

namespace {

using testing_support::A;
using testing_support::AddressSampleLines;
using testing_support::ReadListLine;
using testing_support::TempFolder;

// One row of a finder table: the text as a person writes it, the code the answer must lead with,
// and the kind of answer expected.
struct Case {
    std::string written;
    std::string code;  // the first answer; empty for none
    // Compared through KindName in the checks, so a mismatch prints a readable name rather than an
    // enum's raw value.
    FindKind kind;
};

// The list as decoded items.
TStringList ListOf(const std::vector<std::string>& utf8Lines) {
    // Ends every line, the last one too, with CRLF. The whole text is then decoded once and given
    // to SetText, so the finder gets the list as wide items.
    std::string text;
    for (const std::string& line : utf8Lines) {
        text += line + "\r\n";
    }
    TStringList list;
    list.SetText(Utf8ToWide(text));
    return list;
}

// One finder is built for the whole suite from the sample lines, and every test of this fixture
// only asks it questions through FindUtf8. Tests that change a finder, like the office test, build
// their own.
class AddressFinderTest : public testing::Test {
  protected:
    // Runs once before the suite's first test, so the list is parsed and indexed a single time for
    // all the tables.
    static void SetUpTestSuite() {
        const TStringList list = ListOf(AddressSampleLines());
        finder_ = new AddressFinder(list);
    }
    static void TearDownTestSuite() {
        // Nulled after deletion so the static pointer does not dangle once the suite is over.
        delete finder_;
        finder_ = nullptr;
    }

    // Uses EXPECT rather than ASSERT, so every row of a table is checked even after one fails.
    // SCOPED_TRACE puts the written text in each failure message, which tells the rows apart.
    static void ExpectFinds(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.written);
            const FindAnswer answer = finder_->FindUtf8(c.written);
            EXPECT_EQ(answer.code, c.code);
            EXPECT_EQ(KindName(answer.kind), KindName(c.kind));
        }
    }

    // Owned by the fixture: created in SetUpTestSuite and freed in TearDownTestSuite.
    static AddressFinder* finder_;
};

AddressFinder* AddressFinderTest::finder_ = nullptr;

// The prefecture and the 郡 are optional, but a city is required. Where the city is ambiguous, a
// prefecture that agrees with a candidate picks it; 神奈川県 agrees with neither 府中市, so the town area
// 宮西町 decides.
TEST_F(AddressFinderTest, ThePrefectureAndTheGunMayBeLeftOut) {
    ExpectFinds({
        {"北海道札幌市中央区旭ケ丘", "0640941", FindKind::One},
        {"札幌市中央区旭ケ丘", "0640941", FindKind::One},
        {"北海道石狩郡当別町白樺町", "0610201", FindKind::One},
        {"北海道当別町白樺町", "0610201", FindKind::One},
        {"当別町白樺町", "0610201", FindKind::One},
        {"北海道旭ケ丘", "", FindKind::None},                // no city: nothing to go by
        {"神奈川県府中市宮西町", "1830001", FindKind::One},  // the prefecture a slip
        // 府中市 is in two prefectures: the town area decides, or both stay.
        {"府中市宮西町１－２", "1830001", FindKind::One},
        {"府中市高樫町", "7260002", FindKind::One},
        {"府中市本町", "1830002", FindKind::Candidates},
        {"広島県府中市本町", "7260001", FindKind::One},
        {"東京都府中市本町", "1830002", FindKind::One},
    });
    // The table expects 1830002 first for the bare 府中市本町, so candidates[0] is the Tokyo one. The
    // second candidate must be Hiroshima's, with its prefecture prepended to the address.
    const FindAnswer both = finder_->FindUtf8("府中市本町");
    // ASSERT, so candidates[1] is never read when fewer than two came back.
    ASSERT_EQ(both.candidates.size(), 2u);
    EXPECT_EQ(both.candidates[1].code, "7260001");
    EXPECT_EQ(both.candidates[1].address, "広島県府中市本町");
}

// All number forms reach the same 丁目 value, and the value picks among the note's ranges. For
// example, 二十, 二〇, 20 and ２０ all give 20 and the code 0640821. 十九 (19) and ２ give the other code,
// 0600001, both as Note answers. 地割 numbers work the same way: 二十三 and 2 give different codes.
TEST_F(AddressFinderTest, NumbersInAnyWidthOrAsKanjiNumeralsBeforeTheirCounters) {
    ExpectFinds({
        {"札幌市中央区北１条西２０丁目", "0640821", FindKind::Note},
        {"札幌市中央区北1条西20丁目", "0640821", FindKind::Note},
        {"札幌市中央区北一条西二十丁目", "0640821", FindKind::Note},
        {"札幌市中央区北一条西二〇丁目", "0640821", FindKind::Note},
        {"札幌市中央区北一条西十九丁目", "0600001", FindKind::Note},
        {"札幌市中央区北１条西２丁目", "0600001", FindKind::Note},
        {"仙台市青葉区一番町", "9800811", FindKind::One},
        {"仙台市青葉区１番町", "9800811", FindKind::One},
        {"仙台市青葉区壱番町", "9800811", FindKind::One},
        {"洋野町種市第二十三地割１２", "0287914", FindKind::Note},
        {"洋野町種市第2地割", "0287903", FindKind::Note},
    });
}

// Each row writes the same place with a different ケ or ノ form; all of them must give one code,
// whichever form the list uses.
TEST_F(AddressFinderTest, KeAndNoAreWrittenInSeveralWays) {
    ExpectFinds({
        {"札幌市中央区旭ケ丘", "0640941", FindKind::One},
        {"札幌市中央区旭ヶ丘", "0640941", FindKind::One},
        {"札幌市中央区旭が丘", "0640941", FindKind::One},
        {"札幌市中央区旭ガ丘", "0640941", FindKind::One},
        {"千代田区霞ヶ関", "1000013", FindKind::One},
        {"千代田区霞ケ関", "1000013", FindKind::One},
        {"港区虎の門", "1050001", FindKind::One},
        {"港区虎之門", "1050001", FindKind::One},
        {"奈良市二ノ宮町", "6310001", FindKind::One},
        {"奈良市二の宮町", "6310001", FindKind::One},
    });
}

// 大字 and 字 before a town area are passed over. Variant kanji in a city's name, such as 髙, 巿, 﨑 and
// 嵜, must still find the list's city, with the prefecture agreeing.
TEST_F(AddressFinderTest, OazaAndAzaBeforeATownAreaAndVariantKanji) {
    ExpectFinds({
        {"長野市大字稲葉２１４２", "3800911", FindKind::One},
        {"長野市字稲葉２１４２", "3800911", FindKind::One},
        {"遊佐町大字菅里字十里塚１２", "9998431", FindKind::Note},
        {"高知県髙知市本町", "7800870", FindKind::One},
        {"高知県高知巿本町", "7800870", FindKind::One},
        {"長崎県長﨑市茂里町", "8528104", FindKind::One},
        {"長崎県長嵜市茂里町", "8528104", FindKind::One},
    });
}

// None of these extras changes the answer. This covers spaces of both widths around or inside the
// address, any dash form between house numbers, 丁目/番/号/番地/の, a building and room after the
// numbers, a leading postal code in any width or after 日本, quotes, and both kinds of comma.
TEST_F(AddressFinderTest, SpacesHyphensHouseNumbersBuildingsAndALeadingCode) {
    ExpectFinds({
        {"北海道 札幌市中央区　北１条西 ２０丁目", "0640821", FindKind::Note},
        {" 札幌市中央区北1条西20-1-2 ", "0640821", FindKind::Note},
        {"札幌市中央区北１条西２０－１－２", "0640821", FindKind::Note},
        {"札幌市中央区北１条西２０−１−２", "0640821", FindKind::Note},
        {"札幌市中央区北１条西２０ー１ー２", "0640821", FindKind::Note},
        {"札幌市中央区北１条西２０‐１‐２", "0640821", FindKind::Note},
        {"札幌市中央区北１条西２０─１─２", "0640821", FindKind::Note},
        {"札幌市中央区北１条西２０丁目１番２号", "0640821", FindKind::Note},
        {"札幌市中央区北１条西２０丁目１番地２", "0640821", FindKind::Note},
        {"札幌市中央区北１条西２０の１", "0640821", FindKind::Note},
        {"札幌市中央区北１条西２０ １ ２", "0640821", FindKind::Note},
        {"札幌市中央区北１条西20丁目1-2 見本ビル3F 301号室", "0640821", FindKind::Note},
        {"〒064-0821 札幌市中央区北１条西２０", "0640821", FindKind::Note},
        {"〒０６４－０８２１　札幌市中央区北１条西２０", "0640821", FindKind::Note},
        {"0640821 札幌市中央区北一条西２０丁目", "0640821", FindKind::Note},
        {"日本 〒064-0821 札幌市中央区北１条西２０", "0640821", FindKind::Note},
        {"\"札幌市中央区旭ケ丘\"", "0640941", FindKind::One},
        {"北海道、札幌市中央区、旭ケ丘", "0640941", FindKind::One},
        {"北海道,札幌市中央区,旭ケ丘", "0640941", FindKind::One},
    });
}

// The two 本町 rows show that a town area whose name begins another's is told apart by what follows:
// 本町通 gives 2310002, while 本町 plus numbers gives 2310001.
TEST_F(AddressFinderTest, ATownAreaWithoutItsLeadingPartOrOneThatBeginsAnother) {
    ExpectFinds({
        {"新宿区三栄町１２", "1600008", FindKind::One},
        {"新宿区四谷三栄町１２", "1600008", FindKind::One},
        {"横浜市中区本町通３－４", "2310002", FindKind::One},
        {"横浜市中区本町３－４", "2310001", FindKind::One},
        // Not across a number: 北一条西 with its 丁目, no town area 北一.
        {"札幌市中央区北１条西１丁目", "0600001", FindKind::Note},
    });
}

// A whole address read in kana matches the list's readings in any kana form, with or without
// spaces or a prefecture. A reading may also follow a kanji city. 北いちじょう西 with no 丁目 cannot pick
// one range, so it gives Candidates.
TEST_F(AddressFinderTest, AReadingInHiraganaOrKatakanaFullOrHalfWidth) {
    ExpectFinds({
        {"ほっかいどうさっぽろしちゅうおうくあさひがおか", "0640941", FindKind::One},
        {"ホッカイドウサッポロシチュウオウクアサヒガオカ", "0640941", FindKind::One},
        {"ﾎｯｶｲﾄﾞｳｻｯﾎﾟﾛｼﾁｭｳｵｳｸｱｻﾋｶﾞｵｶ", "0640941", FindKind::One},
        {"ほっかいどう さっぽろし ちゅうおうく あさひがおか", "0640941", FindKind::One},
        {"さっぽろしちゅうおうくあさひがおか", "0640941", FindKind::One},
        // The list writes the reading's number as digits; it may be said too.
        {"さっぽろしちゅうおうくきた1じょうにし20ちょうめ", "0640821", FindKind::Note},
        {"さっぽろしちゅうおうくきたいちじょうにし", "0600001", FindKind::Candidates},
        {"とうべつちょうしらかばちょう", "0610201", FindKind::One},
        {"札幌市中央区あさひがおか", "0640941", FindKind::One},
    });
}

// Each written number or name is checked against the parenthesised conditions on the list's lines.
// One condition met gives Note; nothing to decide by gives Candidates. For example, 江ケ崎１５－３ and
// 江ケ崎２５ fall in different 番地 ranges, so they give 2100861 and 2100862. A building not named in a
// note gives the plain town area code as One.
TEST_F(AddressFinderTest, TheNotesAreReadAsRules) {
    ExpectFinds({
        // 丁目 ranges and lists, and the rest of the town area.
        {"札幌市中央区北一条西", "0600001", FindKind::Candidates},
        {"札幌市中央区見本町３丁目", "0600005", FindKind::Note},
        {"札幌市中央区見本町４丁目", "0600006", FindKind::Note},
        {"札幌市中央区見本町", "0600006", FindKind::Candidates},
        // 番地 ranges.
        {"川崎市川崎区江ケ崎１５－３", "2100861", FindKind::Note},
        {"川崎市川崎区江ケ崎２５", "2100862", FindKind::Note},
        // A sub-area named.
        {"遊佐町菅里十里塚１２", "9998431", FindKind::Note},
        {"遊佐町菅里１２", "9998432", FindKind::Candidates},
        // The 大字 part and the 丁目 part of one town area.
        {"日野市豊田２丁目３－４", "1910053", FindKind::Note},
        {"日野市豊田１２３", "1910051", FindKind::Note},
        // 地割 in the town area's name itself.
        {"洋野町種市第１地割", "0287903", FindKind::Note},
        {"洋野町種市", "0287903", FindKind::Candidates},
        // Kyoto's streets, written before the town area, with or without 通.
        {"京都市中京区蛸薬師通麸屋町西入ル油屋町１２", "6048063", FindKind::Note},
        {"京都市中京区富小路通蛸薬師上る油屋町", "6048063", FindKind::Note},
        {"京都市中京区姉小路通柳馬場東入油屋町", "6048103", FindKind::Note},
        {"京都市中京区姉小路柳馬場東入ル油屋町", "6048103", FindKind::Note},
        {"京都市中京区油屋町", "6048063", FindKind::Candidates},
        // A building's floors, and the rest of its town area.
        {"新宿区西新宿１－２－３見本タワー１５階", "1631515", FindKind::Note},
        {"新宿区西新宿１－２－３見本タワー１５Ｆ", "1631515", FindKind::Note},
        {"新宿区西新宿１－２－３見本タワー地下１階", "1631590", FindKind::Note},
        {"新宿区西新宿１－２－３見本タワー", "1631590", FindKind::Note},
        {"新宿区西新宿見本タワー１階", "1631501", FindKind::Note},
        {"新宿区西新宿１－２－３別のビル１５階", "1600023", FindKind::One},
        // Sub-areas whose names begin one another's: the longest named; a
        // number after a sub-area's name is no 丁目.
        {"稚内市宗谷村増幌浜１２", "0986602", FindKind::Note},
        {"稚内市宗谷村増幌１２", "0986601", FindKind::Note},
        {"稚内市宗谷村大三１", "0986603", FindKind::Note},
        {"稚内市宗谷村２丁目", "0986604", FindKind::Note},
        // A building's name that ends in a number, before its floor.
        {"豊島区東池袋見本６０ ４５階", "1706045", FindKind::Note},
        {"豊島区東池袋３－１－１ 見本６０ ４５Ｆ", "1706045", FindKind::Note},
        {"豊島区東池袋３－１－１ 見本６０", "1706090", FindKind::Note},
        // A town area the list does not have: the city's own code.
        {"札幌市中央区知らない町１－２", "0600000", FindKind::City},
        {"新宿区どこか町", "1600000", FindKind::City},
        // 〇〇の次に番地がくる場合: a number right after the city.
        {"岡谷市１２３", "3940091", FindKind::One},
        {"岡谷市今井１２３", "3940001", FindKind::One},
        {"岡谷市知らない町", "3940000", FindKind::City},
        // 〇〇一円: the whole village.
        {"東京都利島村１２３", "1000301", FindKind::One},
        {"利島村どこでも", "1000301", FindKind::One},
    });
}

// The answer's own code and address mirror candidates[0], and each candidate carries its full
// address with prefecture and 郡. A single match still fills candidates with one entry.
TEST_F(AddressFinderTest, CandidatesComeWithTheirAddressesTheRestOfATownAreaFirst) {
    const FindAnswer answer = finder_->FindUtf8("遊佐町菅里");
    EXPECT_EQ(answer.kind, FindKind::Candidates);
    ASSERT_EQ(answer.candidates.size(), 2u);
    EXPECT_EQ(answer.candidates[0].code, "9998432");
    EXPECT_EQ(answer.candidates[0].address, "山形県飽海郡遊佐町菅里（その他）");
    EXPECT_EQ(answer.candidates[1].code, "9998431");
    EXPECT_EQ(answer.code, answer.candidates[0].code);
    EXPECT_EQ(answer.address, answer.candidates[0].address);

    const FindAnswer one = finder_->FindUtf8("札幌市中央区旭ケ丘");
    ASSERT_EQ(one.candidates.size(), 1u);
    EXPECT_EQ(one.address, "北海道札幌市中央区旭ケ丘");
}

// A plain TEST with a finder of its own, because AddOffice changes the finder it is given. The
// shared finder of the other tests stays as the list made it.
TEST(AddressFinderOffices, AnOfficeNamedAfterItsAddressGivesItsOwnCodeFirst) {
    // Builds the list the same way ListOf does: lines ended by CRLF, then decoded.
    std::string text;
    for (const std::string& line : AddressSampleLines()) {
        text += line + "\r\n";
    }
    TStringList list;
    list.SetText(Utf8ToWide(text));
    AddressFinder finder(list);
    finder.AddOffice("1638601", u"株式会社　見本",
                     u"東京都新宿区西新宿１丁目２－３見本タワー１５階");
    finder.AddOffice("1638602", u"見本商事　株式会社", u"東京都新宿区西新宿２丁目３－４");
    finder.AddOffice("0608601", u"見本大学", u"北海道札幌市中央区北一条西２０丁目１");
    // An office whose address matches nothing must be accepted without an exception, or the test
    // would fail here.
    finder.AddOffice("0608602", u"どこにもない会社", u"どこにもない住所");

    // The office's name appears only after the building and floor, with a department after it. It
    // still has to be found there.
    const FindAnswer office =
        finder.FindUtf8("新宿区西新宿１－２－３ 見本タワー１５階 株式会社 見本 総務部");
    EXPECT_EQ(office.kind, FindKind::One);
    EXPECT_EQ(office.code, "1638601");
    // The office's address is followed by its name, joined with an ideographic space.
    EXPECT_EQ(office.address, "東京都新宿区西新宿１丁目２－３見本タワー１５階　株式会社　見本");
    ASSERT_EQ(office.candidates.size(), 2u);
    EXPECT_EQ(office.candidates[1].code, "1631515");  // the area's code after it

    // The name is written without the space that the office's own name has, and must still match.
    EXPECT_EQ(finder.FindUtf8("東京都新宿区西新宿２－３－４見本商事株式会社").code, "1638602");
    EXPECT_EQ(finder.FindUtf8("札幌市中央区北１条西２０－１見本大学").code, "0608601");
    // Without the name, or with it in another town area: the area's code.
    EXPECT_EQ(finder.FindUtf8("新宿区西新宿１－２－３ 見本タワー１５階").code, "1631515");
    EXPECT_EQ(finder.FindUtf8("新宿区西新宿２－３－４").code, "1600023");
    // 北１条西２ is not the 丁目 of the office's address (20), so the office's name alone does not pick
    // it. The answer falls back to the area's 0600001.
    EXPECT_EQ(finder.FindUtf8("札幌市中央区北１条西２－１見本大学").code, "0600001");
}

TEST_F(AddressFinderTest, WhatIsNoAddressIsNotFound) {
    // sizeof counts the literal's final NUL, so minus one keeps the embedded NUL and drops only
    // the last one. Building the string from a plain pointer would stop at the embedded NUL.
    std::string nul("札幌市中央区\0旭ケ丘", sizeof("札幌市中央区\0旭ケ丘") - 1);
    // The inputs are empty, blank, a prefecture alone, bytes that are not UTF-8, unknown kana, a
    // 100000-digit run, 3000 copies of one byte, 〒 alone, and a postal code with no address. Each
    // must give None with no code and no candidates, so a leading code never finds an address on
    // its own.
    for (const std::string& written :
         {std::string(), std::string("   "), std::string("東京都"), std::string("\xff\xfe\xfd"),
          std::string("ああああ"), std::string(100000, '1'), std::string(3000, '\xe3'),
          std::string("〒"), std::string("〒０６４－０８２１")}) {
        // The trace is cut to 40 bytes so the 100000-byte input does not flood the failure output.
        SCOPED_TRACE(written.substr(0, 40));
        const FindAnswer answer = finder_->FindUtf8(written);
        EXPECT_EQ(answer.kind, FindKind::None);
        EXPECT_TRUE(answer.code.empty());
        EXPECT_TRUE(answer.candidates.empty());
    }
    // Bytes that are no UTF-8, and a NUL, stand as spaces between words.
    EXPECT_EQ(finder_->FindUtf8("札幌市中央区\xff旭ケ丘").code, "0640941");
    EXPECT_EQ(finder_->FindUtf8(nul).code, "0640941");
}

// The same list in the forms that Japan Post and people's tools give it.
class ListForms : public testing::Test {
  protected:
    // Six raw lines make four entries. 0660005's note is cut across two lines of the same code,
    // and 6040001's note is cut across two lines that repeat the reading. ExpectFinds checks the
    // count of 4, so the reader must join each pair.
    static std::vector<std::string> SplitLines() {
        // Japan Post's code page 932 list cuts a long town area over lines of
        // the same code; the Kyoto lines repeat the reading instead.
        return {
            ReadListLine("0660005", "ﾎｯｶｲﾄﾞｳ", "ﾁﾄｾｼ", "ｷｮｳﾜ(88-2､271-10､343-2､404-1､427-",
                         "北海道", "千歳市",
                         "協和（８８－２、２７１－１０、３４３－２、４０４－１、４２７－"),
            ReadListLine("0660005", "ﾎｯｶｲﾄﾞｳ", "ﾁﾄｾｼ", "3､431-12ﾊﾞﾝﾁ)", "北海道", "千歳市",
                         "３、４３１－１２番地）"),
            ReadListLine("0660006", "ﾎｯｶｲﾄﾞｳ", "ﾁﾄｾｼ", "ｷｮｳﾜ(ｿﾉﾀ)", "北海道", "千歳市",
                         "協和（その他）"),
            ReadListLine("6040001", "ｷｮｳﾄﾌ", "ｷｮｳﾄｼﾅｶｷﾞｮｳｸ", "ｷｸﾔﾁｮｳ", "京都府", "京都市中京区",
                         "菊屋町（竹屋町通富小路西入、"),
            ReadListLine("6040001", "ｷｮｳﾄﾌ", "ｷｮｳﾄｼﾅｶｷﾞｮｳｸ", "ｷｸﾔﾁｮｳ", "京都府", "京都市中京区",
                         "竹屋町通柳馬場東入）"),
            ReadListLine("6040002", "ｷｮｳﾄﾌ", "ｷｮｳﾄｼﾅｶｷﾞｮｳｸ", "ｷｸﾔﾁｮｳ", "京都府", "京都市中京区",
                         "菊屋町（姉小路通富小路西入）"),
        };
    }

    // The answers every form of the list must give. 431-12 sits in the second half of the cut
    // note, so it only matches if the halves are joined; 500 is in no range and falls to その他. The
    // Kyoto rows need both halves of 6040001's note.
    static std::vector<Case> Cases() {
        return {
            {"千歳市協和４３１－１２", "0660005", FindKind::Note},
            {"千歳市協和５００", "0660006", FindKind::Note},
            {"ちとせしきょうわ", "0660006", FindKind::Candidates},
            {"京都市中京区竹屋町通柳馬場東入菊屋町", "6040001", FindKind::Note},
            {"京都市中京区姉小路通富小路西入菊屋町", "6040002", FindKind::Note},
        };
    }

    // A fresh finder is made for each list form. The last check shows the note joined where it was
    // cut, with "４２７－" and "３、" meeting as "４２７－３、".
    static void ExpectFinds(const TStringList& list) {
        const AddressFinder finder(list);
        EXPECT_EQ(finder.Addresses().Count(), 4u);
        for (const Case& c : Cases()) {
            SCOPED_TRACE(c.written);
            const FindAnswer answer = finder.FindUtf8(c.written);
            EXPECT_EQ(answer.code, c.code);
            EXPECT_EQ(KindName(answer.kind), KindName(c.kind));
        }
        EXPECT_EQ(finder.FindUtf8("千歳市協和４３１").address,
                  "北海道千歳市協和（８８－２、２７１－１０、３４３－２、４０４－１、４２７－３、"
                  "４３１－１２番地）");
    }

    // The file's bytes from the lines, each ended by `end`.
    static std::string Bytes(const std::vector<std::string>& lines, const std::string& end,
                             bool ansi) {
        // With ansi set, each line is first converted to code page 932 bytes by A. The end goes
        // after every line, the last one included.
        std::string bytes;
        for (const std::string& line : lines) {
            bytes += (ansi ? A(line) : line) + end;
        }
        return bytes;
    }

    // The file is written under the name KEN_ALL.CSV, which the error tests expect to see in
    // messages. Unmarked::Ansi reads bytes that carry no mark as code page 932.
    static TStringList Loaded(const std::string& bytes, Unmarked unmarked = Unmarked::Ansi) {
        TempFolder folder;
        testing_support::WriteFile(folder / "KEN_ALL.CSV", bytes);
        TStringList list;
        list.LoadFromFile((folder / "KEN_ALL.CSV").string(), unmarked);
        return list;
    }
};

TEST_F(ListForms, TheCodePage932ListInItsFileWithAnyLineEnds) {
    // Each literal becomes a std::string copy. PrintToString shows the line end escaped in the
    // trace, so the failing form can be seen.
    for (const std::string end : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(end));
        ExpectFinds(Loaded(Bytes(SplitLines(), end, true)));
    }
}

TEST_F(ListForms, TheListAsDecodedItemsAndTheUtf8EditionJoined) {
    ExpectFinds(ListOf(SplitLines()));
    // The UTF-8 edition has each town area on one line, with full-width
    // readings; the store converts it to code page 932 on its way in.
    std::vector<std::string> joined = {
        ReadListLine(
            "0660005", "ホッカイドウ", "チトセシ",
            "キョウワ（８８−２、２７１−１０、３４３−２、４０４−１、４２７−３、４３１−１２バンチ）",
            "北海道", "千歳市",
            "協和（８８－２、２７１－１０、３４３－２、４０４－１、４２７－３、"
            "４３１－１２番地）"),
        ReadListLine("0660006", "ホッカイドウ", "チトセシ", "キョウワ（ソノタ）", "北海道",
                     "千歳市", "協和（その他）"),
        ReadListLine("6040001", "キョウトフ", "キョウトシナカギョウク", "キクヤチョウ", "京都府",
                     "京都市中京区", "菊屋町（竹屋町通富小路西入、竹屋町通柳馬場東入）"),
        ReadListLine("6040002", "キョウトフ", "キョウトシナカギョウク", "キクヤチョウ", "京都府",
                     "京都市中京区", "菊屋町（姉小路通富小路西入）"),
    };
    // Unmarked::Utf8OrAnsi lets the loader take these bytes as UTF-8, where Ansi would read them
    // as code page 932.
    ExpectFinds(Loaded(Bytes(joined, "\n", false), Unmarked::Utf8OrAnsi));
}

TEST_F(ListForms, UnquotedFieldsReadAsQuotedOnes) {
    std::vector<std::string> lines;
    for (std::string line : SplitLines()) {
        // Drops every double quote, so the fields reach the reader with no quoting at all.
        line.erase(std::remove(line.begin(), line.end(), '"'), line.end());
        lines.push_back(line);
    }
    ExpectFinds(Loaded(Bytes(lines, "\r\n", true)));
}

TEST_F(ListForms, ALineShortOfFieldsIsAnErrorNamingItsLine) {
    std::vector<std::string> lines = SplitLines();
    // Inserted at index 2, this becomes the file's third line, counting from 1. It has only four
    // fields.
    lines.insert(lines.begin() + 2, "01101,\"060  \",\"0600001\",\"ｶﾅ\"");
    // The throw may come from loading or from the finder, since both are inside the try. Only
    // EStringListError is caught, so any other type fails the test.
    try {
        AddressFinder finder(Loaded(Bytes(lines, "\r\n", true)));
        FAIL() << "no error";
    } catch (const EStringListError& e) {
        EXPECT_NE(e.Message().find(u"KEN_ALL.CSV の 3 行目"), std::u16string::npos);
    }
}

TEST_F(ListForms, ALineTooLongIsAnErrorNamingItsLine) {
    std::vector<std::string> lines = SplitLines();
    // Inserted at index 1, this long line is the file's second line.
    lines.insert(lines.begin() + 1, std::string(20000, 'x'));
    const auto expectNamesLine2 = [](const TStringList& list) {
        try {
            AddressFinder finder(list);
            FAIL() << "no error";
        } catch (const EStringListError& e) {
            EXPECT_NE(e.Message().find(u"KEN_ALL.CSV の 2 行目：行が長すぎます"),
                      std::u16string::npos)
                << WideToUtf8(e.Message());
        }
    };
    expectNamesLine2(Loaded(Bytes(lines, "\r\n", true)));  // walked on its bytes
    expectNamesLine2(ListOf(lines));                       // as decoded items
}

}  // namespace
