/*
 * Checks the small text reader in its stages: gathering a file's bytes into a bounded buffer,
 * taking the first non-empty lines from gathered text, and both together on a real file. A missing
 * file gives no value, while a present one gives its lines with blank lines dropped.
 */
#include <gtest/gtest.h>

#include "platform/SmallTextFile.h"
#include "support/TestSupport.h"

namespace {

using Lines = std::vector<AnsiString>;

TEST(SmallTextFile, GatheringDropsCarriageReturnsAndStopsAtEndOfTextByte) {
    // Each CR is dropped wherever it stands, so a CR LF leaves its LF and a lone CR joins b and c
    // into one line.
    EXPECT_EQ(GatherSmallText("a\r\nb\rc\n"), "a\nbc\n");
    EXPECT_EQ(GatherSmallText("a\nb\x1A"
                              "c\n"),
              "a\nb");
    // A NUL ends what its piece contributes, the piece's line feed included.
    EXPECT_EQ(GatherSmallText(std::string("ab\0cd\nef\n", 9)), "abef\n");
}

TEST(SmallTextFile, GatheringKeepsAtMostTheBufferLessItsTerminator) {
    const std::string big(20000, 'x');
    // The input is 20003 bytes, yet only kTextBufferBytes - 1 of them are kept.
    EXPECT_EQ(GatherSmallText("v1\n" + big).size(), kTextBufferBytes - 1);
    // Carriage returns do not count against the buffer.
    const std::string crs(10000, '\r');
    EXPECT_EQ(GatherSmallText(crs + "v1\n"), "v1\n");
}

TEST(SmallTextFile, LinesAreTheNonEmptyRunsBetweenLineFeeds) {
    EXPECT_EQ(FirstNonEmptyLines("\n\nv1\n\n\ndb\nthird\n", 2), (Lines{"v1", "db"}));
    EXPECT_EQ(FirstNonEmptyLines("only", 2), (Lines{"only"}));
    EXPECT_EQ(FirstNonEmptyLines("\n\n\n", 2), Lines{});
    EXPECT_EQ(FirstNonEmptyLines(" \n  x ", 2), (Lines{" ", "  x "}));
}

TEST(SmallTextFile, MissingFileIsToldApartFromAnEmptyOne) {
    EXPECT_FALSE(ReadFirstNonEmptyLines("/nonexistent/nupika/about.dat", 2).has_value());
    const std::string path = testing::TempDir() + "nupika-empty.dat";
    testing_support::WriteFile(path, "\r\n\r\nv1\r\n");
    const auto lines = ReadFirstNonEmptyLines(path, 2);
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(*lines, (Lines{"v1"}));
}

}  // namespace
