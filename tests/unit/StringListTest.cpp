/*
 * Tests the string list: its comma and line splits, its file load and save, and the byte walk of
 * lines from a code page 932 file that has not yet been decoded. A loaded list keeps the file's
 * bytes until its items are read as UTF-16. ForEachAnsiLine and TryAddAnsi only work while that
 * holds. Decoding the whole file at once and splitting it with SetText serves as the reference for
 * where lines break. Saving replaces the file, and the tests check what an open reader, hard and
 * symbolic links, folders and named pipes meet.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/Exceptions.h"
#include "platform/StringList.h"
#include "support/TempFolder.h"
#include "support/TestSupport.h"

namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;
namespace fs = std::filesystem;

// Reads every item by index, so each comparison also passes through Strings' range check. Reading
// a list still held as file bytes this way decodes it, which the byte-walk test relies on.
std::vector<std::u16string> Items(const TStringList& list) {
    std::vector<std::u16string> items;
    for (int i = 0; i < list.Count(); ++i) {
        items.push_back(list.Strings(i));
    }
    return items;
}

struct SplitCase {
    std::u16string line;
    std::vector<std::u16string> fields;
};

// Space and tab separate fields outside quotes, but the ideographic space does not. A field ending
// in blanks only is dropped, so "a, " gives one field while "a," gives two. A quote inside an
// unquoted field is kept as a character, as "a\"b,c\"" shows.
TEST(StringList, FieldSplitFollowsTheCommaTextRules) {
    const SplitCase cases[] = {
        {u"a,b", {u"a", u"b"}},
        {u"a,", {u"a", u""}},
        {u"a, ", {u"a"}},
        {u",a", {u"", u"a"}},
        {u"a,,b", {u"a", u"", u"b"}},
        {u"", {}},
        {u"   ", {}},
        {u"a b", {u"a", u"b"}},
        {u" a , b ", {u"a", u"b"}},
        {u"\"a,b\",c", {u"a,b", u"c"}},
        {u"\"a\"\"b\"", {u"a\"b"}},
        {u"\"\"", {u""}},
        {u"\"ab\"cd,e", {u"ab", u"cd", u"e"}},
        {u"\"ab", {u"ab"}},
        {u"a\tb", {u"a", u"b"}},
        {u"a\u3000b", {u"a\u3000b"}},  // the ideographic space is no blank
        {u"\"a b\" ,c", {u"a b", u"c"}},
        {u"\"a\",\"\",b,,\"c,d\"", {u"a", u"", u"b", u"", u"c,d"}},
        {u"\"a\",\"b\"\"\",\"c\"", {u"a", u"b\"", u"c"}},
        {u"a,\"b\" ", {u"a", u"b"}},
        {u"a\"b,c\"", {u"a\"b", u"c\""}},
    };
    // Both lists are reused across the cases, so each SetCommaText must drop the previous split's
    // fields.
    TStringList list;
    AnsiFieldList bytes;
    for (const auto& c : cases) {
        list.SetCommaText(c.line);
        EXPECT_EQ(Items(list), c.fields) << testing_support::U(WideToAnsi(c.line));
        // The same split made on the code page 932 bytes.
        const AnsiString ansi = WideToAnsi(c.line);
        bytes.SetCommaText(ansi);
        std::vector<std::u16string> fields;
        for (int i = 0; i < bytes.Count(); ++i) {
            fields.push_back(AnsiToWide(bytes.Strings(i)));
        }
        EXPECT_EQ(fields, c.fields) << testing_support::U(WideToAnsi(c.line));
    }
    // Count is one past the last index, so it throws like any other index out of range.
    EXPECT_THROW(bytes.Strings(bytes.Count()), EStringListError);
}

// CR LF is one break but LF CR is two, giving the empty item in "a\n\rb". A final break adds no
// empty item, and a NUL stays inside its item.
TEST(StringList, LineSplitEndsLinesAtEachBreakKind) {
    const SplitCase cases[] = {
        {u"", {}},
        {u"a", {u"a"}},
        {u"a\r\n", {u"a"}},
        {u"a\r\nb", {u"a", u"b"}},
        {u"a\rb\nc", {u"a", u"b", u"c"}},
        {u"a\n\rb", {u"a", u"", u"b"}},
        {u"a\n\nb\n", {u"a", u"", u"b"}},
        {u"\n", {u""}},
        {std::u16string(u"a\0b\nc", 5), {std::u16string(u"a\0b", 3), u"c"}},
    };
    TStringList list;
    for (const auto& c : cases) {
        list.SetText(c.line);
        EXPECT_EQ(Items(list), c.fields);
    }
}

TEST(StringList, ReusedListHoldsOnlyTheLatestSplit) {
    TStringList list;
    list.SetCommaText(u"a,b,c,d");
    list.SetCommaText(u"x");
    EXPECT_EQ(Items(list), std::vector<std::u16string>{u"x"});
    EXPECT_THROW(list.Strings(1), EStringListError);
    EXPECT_THROW(list.Strings(-1), EStringListError);
}

class StringListFiles : public testing::Test {
  protected:
    std::u16string Name(const std::string& leaf) { return Utf8ToWide((dir_ / leaf).string()); }
    testing_support::TempFolder folder_{"nupika-list"};
    // dir_ is declared after folder_, so the folder exists before its Path is read.
    fs::path dir_ = folder_.Path();
};

TEST_F(StringListFiles, SavesEveryItemWithCrLfInCodePage932AndLoadsItBack) {
    TStringList list;
    list.Add(u"北海道");
    list.Add(u"");
    list.Add(u"b");
    list.SaveToFile(Name("x.dat"));
    // 北海道 is the six bytes 96 6B 8A 43 93 B9, and the empty item still gets its own CR LF.
    EXPECT_EQ(ReadFile(dir_ / "x.dat"), "\x96\x6B\x8A\x43\x93\xB9\r\n\r\nb\r\n");
    TStringList again;
    again.LoadFromFile(Name("x.dat"));
    EXPECT_EQ(Items(again), Items(list));
    EXPECT_EQ(again.Encoding(), TextEncoding::Ansi);

    // An empty list still creates the file, with no bytes at all, not even a line break.
    TStringList empty;
    empty.SaveToFile(Name("empty.dat"));
    EXPECT_TRUE(fs::exists(dir_ / "empty.dat"));
    EXPECT_EQ(fs::file_size(dir_ / "empty.dat"), 0u);
}

// An item replaced in a list still in its file is what the list holds and saves.
TEST_F(StringListFiles, ItemReplacedAtAnIndexIsWhatTheListHoldsAndSaves) {
    testing_support::WriteFile(dir_ / "in.dat", "a\r\nb\r\nc\r\n");
    TStringList list;
    list.LoadFromFile(Name("in.dat"));
    // The saved file must show this item, so a save after SetStrings cannot simply write back the
    // loaded bytes.
    list.SetStrings(1, u"北海道");
    EXPECT_EQ(Items(list), (std::vector<std::u16string>{u"a", u"北海道", u"c"}));
    // Index 3 equals Count, so it is out of range just as -1 is.
    EXPECT_THROW(list.SetStrings(3, u"x"), EStringListError);
    EXPECT_THROW(list.SetStrings(-1, u"x"), EStringListError);
    list.SaveToFile(Name("out.dat"));
    EXPECT_EQ(ReadFile(dir_ / "out.dat"), "a\r\n\x96\x6B\x8A\x43\x93\xB9\r\nc\r\n");
}

TEST_F(StringListFiles, ByteOrderMarksGiveTheSameItemsAsCodePage932) {
    const std::u16string text = u"北海道,札幌\r\n\r\nz";
    const std::string ansi = WideToAnsi(text);
    // After FF FE each UTF-16 unit is written low byte first, and after FE FF high byte first;
    // every character of the text fits in one unit.
    std::string le = "\xFF\xFE";
    std::string be = "\xFE\xFF";
    for (char16_t c : text) {
        le += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
        be += {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
    }
    const struct {
        const char* name;
        std::string bytes;
        TextEncoding encoding;
    } files[] = {
        {"ansi", ansi, TextEncoding::Ansi},
        {"utf8", "\xEF\xBB\xBF" + WideToUtf8(text), TextEncoding::Utf8},
        {"le", le, TextEncoding::Utf16LE},
        {"be", be, TextEncoding::Utf16BE},
    };
    const std::vector<std::u16string> expected = {u"北海道,札幌", u"", u"z"};
    for (const auto& f : files) {
        WriteFile(dir_ / f.name, f.bytes);
        TStringList list;
        list.LoadFromFile(Name(f.name));
        EXPECT_EQ(Items(list), expected) << f.name;
        EXPECT_EQ(list.Encoding(), f.encoding) << f.name;
        // Saving again keeps the file's own encoding and mark.
        list.SaveToFile(Name(std::string(f.name) + ".out"));
        TStringList reloaded;
        reloaded.LoadFromFile(Name(std::string(f.name) + ".out"));
        EXPECT_EQ(Items(reloaded), expected) << f.name;
        EXPECT_EQ(reloaded.Encoding(), f.encoding) << f.name;
    }
}

// The reference: the whole file decoded at once, then split into lines.
std::vector<std::u16string> LinesOfWholeText(const std::string& bytes) {
    TStringList lines;
    lines.SetText(AnsiToWide(bytes));
    return Items(lines);
}

// With 64 KiB chunks, the first CR is the first chunk's last byte and its LF the second's first.
// The first 北 fills the second chunk's last two bytes, so its CR opens the third. The lines are
// a…, b…北, 北c…, two empty lines from LF LF CR, and 北 followed by a lone lead byte whose CR must
// still end it: six in all.
TEST_F(StringListFiles, CodePage932FileIsReadAChunkAtATimeWithoutLosingALineBreak) {
    constexpr std::size_t kChunk = 64 * 1024;
    const std::string kanji = "\x96\x6B";  // 北
    // Line breaks and a double-byte character on each side of chunk ends, a
    // line longer than two chunks, and a CR that ends the file.
    const std::string bytes = std::string(kChunk - 1, 'a') + "\r\n" + std::string(kChunk - 3, 'b') +
                              kanji + "\r" + kanji + std::string(3 * kChunk, 'c') + "\n\n\r" +
                              kanji + "\x81\r";
    WriteFile(dir_ / "chunks.csv", bytes);
    TStringList list;
    list.LoadFromFile(Name("chunks.csv"));
    std::vector<std::u16string> walked;
    EXPECT_TRUE(
        list.ForEachAnsiLine([&](std::string_view line) { walked.push_back(AnsiToWide(line)); }));
    // Both the byte walk and the decoded items must match what decoding everything at once gives.
    const std::vector<std::u16string> expected = LinesOfWholeText(bytes);
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(Items(list), expected);
    EXPECT_EQ(list.Count(), 6);
}

TEST_F(StringListFiles, UnmarkedUtf8IsReadAsItsCodePage932FormOnlyWhereTheLoadIsAskedTo) {
    constexpr std::size_t kChunk = 64 * 1024;
    // 〜 and − have no code of their own in code page 932 but are written as
    // ～ and －; é and 😀 cannot be written at all.
    const std::string utf8List = "北海道,〜−é😀\r\nｶﾅ,\"a\"\n";
    // A file counts as code page 932 if it holds only ASCII or fails as UTF-8 anywhere. That
    // includes failing past a first chunk of plain ASCII, or through a cut, overlong, surrogate or
    // out-of-range sequence.
    const struct {
        const char* what;
        std::string bytes;
        TextEncoding encoding;  // when UTF-8 is looked for
    } files[] = {
        {"UTF-8 beyond ASCII", utf8List, TextEncoding::Utf8},
        {"UTF-8 with a character across two chunks",
         std::string(kChunk - 1, 'a') + "北\r\n" + std::string(kChunk - 2, 'b') + "😀",
         TextEncoding::Utf8},
        {"ASCII only", "a,b\r\nc", TextEncoding::Ansi},
        {"code page 932", "\x96\x6B\x8A\x43\x93\xB9\r\n", TextEncoding::Ansi},
        {"code page 932 after a long ASCII start", std::string(kChunk + 5, 'a') + "\x96\x6B",
         TextEncoding::Ansi},
        {"UTF-8 cut inside its last character", "北海\xE9\x81", TextEncoding::Ansi},
        {"UTF-8 with a longer form than needed", "北\xC0\xAF", TextEncoding::Ansi},
        {"UTF-8 with a three-byte longer form", "北\xE0\x80\xAF", TextEncoding::Ansi},
        {"UTF-8 with a surrogate", "北\xED\xA0\x80", TextEncoding::Ansi},
        {"UTF-8 beyond U+10FFFF", "北\xF4\x90\x80\x80", TextEncoding::Ansi},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        WriteFile(dir_ / "list.csv", f.bytes);
        // A file taken as UTF-8 is walked as the code page 932 form of its decoded text; any other
        // file is walked as its own bytes.
        const std::string ansi = f.encoding == TextEncoding::Utf8
                                     ? WideToAnsi(Utf8ToWide(f.bytes))  // as iconv converts it
                                     : f.bytes;
        TStringList list;
        list.LoadFromFile(Name("list.csv"), Unmarked::Utf8OrAnsi);
        EXPECT_EQ(list.Encoding(), f.encoding);
        std::vector<std::u16string> walked;
        EXPECT_TRUE(list.ForEachAnsiLine(
            [&](std::string_view line) { walked.push_back(AnsiToWide(line)); }));
        EXPECT_EQ(walked, LinesOfWholeText(ansi));
        EXPECT_EQ(Items(list), LinesOfWholeText(ansi));

        // Any other file read through a list stays code page 932.
        TStringList plain;
        // Without Unmarked::Utf8OrAnsi the same bytes are read as code page 932, whatever they
        // hold.
        plain.LoadFromFile(Name("list.csv"));
        EXPECT_EQ(plain.Encoding(), TextEncoding::Ansi);
        EXPECT_EQ(Items(plain), LinesOfWholeText(f.bytes));
    }
    TStringList list;
    WriteFile(dir_ / "list.csv", utf8List);
    list.LoadFromFile(Name("list.csv"), Unmarked::Utf8OrAnsi);
    // é and 😀 each become ?, while the half-width kana and the quoted field come through
    // unchanged.
    EXPECT_EQ(Items(list), (std::vector<std::u16string>{u"北海道,～－??", u"ｶﾅ,\"a\""}));
}

// A walk that stands "<too long>" for each line of more than `longest` characters.
std::vector<std::u16string> WalkHolding(const TStringList& list, std::size_t longest) {
    std::vector<std::u16string> walked;
    list.ForEachAnsiLine([&](std::string_view line) { walked.push_back(AnsiToWide(line)); },
                         longest, [&] { walked.emplace_back(u"<too long>"); });
    return walked;
}

TEST_F(StringListFiles, LineTooLongToHoldIsNamedInItsPlaceAndTheWalkGoesOn) {
    constexpr std::size_t kChunk = 64 * 1024;
    // kLongest counts characters, not bytes: ten 北 take twenty bytes and are not too long, while
    // ten 北 plus one more byte are.
    constexpr std::size_t kLongest = 10;
    const std::string kanji = "\x96\x6B";  // 北
    std::string tenKanji;
    for (int i = 0; i < 10; ++i) {
        tenKanji += kanji;
    }
    const std::string longLine(3 * kChunk, 'x');
    // Long lines ended each way, with their line break on both sides of a
    // chunk's end; lines of just `longest` characters in more bytes.
    const std::string layouts[] = {
        "a\r\n" + longLine + "\r\nb\r\n",
        std::string(kChunk - 1, 'x') + "\r\nb",
        std::string(kChunk - 1, 'x') + "\rb\r",
        std::string(kChunk - 2, 'x') + "\r\nb",
        std::string(2 * kChunk - 1, 'x') + "\r\n\nb",
        std::string(kChunk, 'x') + "\n\r" + longLine,
        "0123456789\r" + tenKanji + "\n" + tenKanji + "x\r\n" + tenKanji + "\x81\n01234567890",
        longLine,
    };
    for (const std::string& bytes : layouts) {
        WriteFile(dir_ / "long.csv", bytes);
        TStringList list;
        list.LoadFromFile(Name("long.csv"));
        // The expected lines come from the whole-file decode, with each one over kLongest swapped
        // for the marker, so breaks on both sides of a chunk's end are checked too.
        std::vector<std::u16string> expected = LinesOfWholeText(bytes);
        for (std::u16string& line : expected) {
            if (line.size() > kLongest) {
                line = u"<too long>";
            }
        }
        EXPECT_EQ(WalkHolding(list, kLongest), expected) << bytes.substr(0, 40);
    }
    // A UTF-8 list converted the same.
    WriteFile(dir_ / "utf8.csv", "北海道\r\n" + std::string(kChunk, 'x') + "\n北");
    TStringList utf8;
    utf8.LoadFromFile(Name("utf8.csv"), Unmarked::Utf8OrAnsi);
    // The line of kChunk x's is named too long, and the lines on either side of it still come
    // through.
    EXPECT_EQ(WalkHolding(utf8, kLongest),
              (std::vector<std::u16string>{u"北海道", u"<too long>", u"北"}));
}

TEST_F(StringListFiles, OnlyAFileListNotYetDecodedIsWalkedAsBytes) {
    // \x81 before CR LF is a lone lead byte and ED 40 is an NEC-selected pair; the walk must hand
    // them over unchanged.
    const std::string bytes = "a,\x81\r\n\xED\x40\n";
    WriteFile(dir_ / "ansi.csv", bytes);
    WriteFile(dir_ / "utf8.csv",
              "\xEF\xBB\xBF"
              "a\r\n");
    TStringList list;
    list.LoadFromFile(Name("ansi.csv"));
    std::vector<std::string> lines;
    EXPECT_TRUE(list.ForEachAnsiLine([&](std::string_view line) { lines.emplace_back(line); }));
    EXPECT_EQ(lines, (std::vector<std::string>{"a,\x81", "\xED\x40"}));  // the file's own bytes
    EXPECT_EQ(list.Encoding(), TextEncoding::Ansi);
    // Read as UTF-16, the lone lead byte becomes U+FFFD and ED 40 becomes 纊; reading the items
    // this way decodes the list.
    EXPECT_EQ(Items(list), (std::vector<std::u16string>{u"a,\uFFFD", u"纊"}));
    // Once decoded, the list refuses the byte walk, and a file with a UTF-8 mark is never walked
    // as bytes at all.
    EXPECT_FALSE(list.ForEachAnsiLine([](std::string_view) {}));
    list.LoadFromFile(Name("utf8.csv"));
    EXPECT_FALSE(list.ForEachAnsiLine([](std::string_view) {}));
}

TEST_F(StringListFiles, BytesAddedAsTheyStandOnlyWhereTheyDecodeAndEncodeBack) {
    TStringList list;
    const struct {
        std::string bytes;
        bool kept;
    } cases[] = {
        {"0600001,\x96\x6B,\xB6\xC5", true},  // 北, ｶﾅ
        {"", true},
        {"\xFA\x40", true},   // an IBM extension whose code this is
        {"\xED\x40", false},  // NEC-selected: encodes as 0xFA5C
        {"\x87\x90", false},  // NEC row 13 twin of 0x81E0
        {"\x81", false},      // lead byte without its trail
        {"\x80", false},
        {"\x85\x40", false},  // unmapped pair
        {"a\rb", false},      // would be two lines
    };
    std::vector<std::u16string> expected;
    for (const auto& c : cases) {
        // Bytes are kept only where decoding and encoding them gives the same bytes back and they
        // make a single line; the empty string qualifies.
        EXPECT_EQ(list.TryAddAnsi(c.bytes), c.kept) << testing::PrintToString(c.bytes);
        if (c.kept) {
            expected.push_back(AnsiToWide(c.bytes));
        }
    }
    // UTF-16 items join them; the one that the code page cannot hold is saved
    // as "?" but stays as it is in the list, as does one with a line break.
    list.Add(u"\uFFFD");
    list.Add(u"x\ny");
    // Three byte items were kept, and two UTF-16 items joined them.
    EXPECT_EQ(list.Count(), 5);
    list.SaveToFile(Name("kept.dat"));
    EXPECT_EQ(ReadFile(dir_ / "kept.dat"),
              "0600001,\x96\x6B,\xB6\xC5\r\n\r\n\xFA\x40\r\n?\r\nx\ny\r\n");
    expected.insert(expected.end(), {u"\uFFFD", u"x\ny"});
    EXPECT_EQ(Items(list), expected);
    // Decoded now: no more bytes as they stand.
    EXPECT_FALSE(list.TryAddAnsi("a"));
    list.Clear();
    EXPECT_TRUE(list.TryAddAnsi("a"));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(StringListFiles, SaveReplacesTheFileWholeAndLeavesNothingElse) {
    WriteFile(dir_ / "x.dat", "old\r\n");
    std::ifstream reader(dir_ / "x.dat", std::ios::binary);  // opened before the save
    TStringList list;
    list.Add(u"new");
    list.SaveToFile(Name("x.dat"));
    EXPECT_EQ(ReadFile(dir_ / "x.dat"), "new\r\n");
    std::string seen;
    std::getline(reader, seen);
    EXPECT_EQ(seen, "old\r");  // a reader of the old file never meets half a new one

    // A hard link planted in the file's place is replaced, never written through.
    WriteFile(dir_ / "elsewhere", "mine");
    fs::create_hard_link(dir_ / "elsewhere", dir_ / "linked.dat");
    list.SaveToFile(Name("linked.dat"));
    EXPECT_EQ(ReadFile(dir_ / "elsewhere"), "mine");
    EXPECT_EQ(ReadFile(dir_ / "linked.dat"), "new\r\n");

    // A folder, and a named pipe nobody reads (which would block an open for
    // writing for ever), cannot be saved to; nothing new is left beside them.
    fs::create_directory(dir_ / "folder.dat");
    // mkfifo creates the named pipe with mode 0644; the assert stops the test if it cannot be
    // made.
    ASSERT_EQ(::mkfifo((dir_ / "pipe.dat").c_str(), 0644), 0);
    EXPECT_THROW(list.SaveToFile(Name("folder.dat")), EFCreateError);
    EXPECT_THROW(list.SaveToFile(Name("pipe.dat")), EFCreateError);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        names.push_back(entry.path().filename().string());
    }
    // Sorting makes the comparison independent of the order in which the folder is listed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"elsewhere", "folder.dat", "linked.dat", "pipe.dat",
                                               "x.dat"}));
}

// A missing file, a folder and a name with an embedded NUL all raise EFOpenError, and each failed
// load leaves the list's one item as it was.
TEST_F(StringListFiles, FailedLoadRaisesOpenErrorAndKeepsTheItems) {
    TStringList list;
    list.Add(u"kept");
    fs::create_directory(dir_ / "folder");
    for (const std::u16string& name :
         {Name("missing.csv"), Name("folder"), std::u16string(u"a\0b", 3)}) {
        EXPECT_THROW(list.LoadFromFile(name), EFOpenError);
        EXPECT_EQ(Items(list), std::vector<std::u16string>{u"kept"});
    }
}

// Save does not create missing folders, and it refuses a symbolic link in the file's place,
// leaving the link's target untouched, unlike the hard link that an earlier save replaced.
TEST_F(StringListFiles, SaveRefusesMissingFoldersAndPlantedLinks) {
    TStringList list;
    list.Add(u"x");
    EXPECT_THROW(list.SaveToFile(Name("no/such/x.dat")), EFCreateError);
    WriteFile(dir_ / "target", "untouched");
    fs::create_symlink(dir_ / "target", dir_ / "link.dat");
    EXPECT_THROW(list.SaveToFile(Name("link.dat")), EFCreateError);
    EXPECT_EQ(ReadFile(dir_ / "target"), "untouched");
}

}  // namespace
