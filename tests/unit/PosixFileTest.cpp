/*
 * Tests the POSIX file helpers, each returning 0 on success or an errno value. OpenRegularFile
 * fills a FileDescriptor only for a regular file, ReadInChunks and ReadWholeFile read through such
 * a descriptor, and WriteByRenaming replaces a file's contents. Every test works in its own
 * temporary folder, and Write creates the files it needs.
 */
#include "platform/PosixFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

class PosixFile : public testing::Test {
  protected:
    std::string Write(const std::string& leaf, const std::string& bytes) {
        // The stream is a temporary, so it is closed and flushed at the end of this statement,
        // before the path is returned.
        std::ofstream(dir_ / leaf, std::ios::binary) << bytes;
        return (dir_ / leaf).string();
    }
    testing_support::TempFolder folder_{"nupika-posix"};
    // folder_ is declared first and so is built first, which is what lets dir_ take its path here.
    fs::path dir_ = folder_.Path();
};

}  // namespace

// Only a regular file is opened; a named pipe in its place neither hangs the
// open nor is read.
TEST_F(PosixFile, OpensRegularFilesOnly) {
    // The pipe has no writer, so a plain blocking open for reading would wait forever; the case
    // below expects EINVAL and no descriptor.
    ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    fs::create_directory(dir_ / "folder");
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {Write("file", "x"), 0},
        {(dir_ / "missing").string(), ENOENT},
        {(dir_ / "folder").string(), EISDIR},
        {(dir_ / "pipe").string(), EINVAL},
    };
    for (const auto& c : cases) {
        FileDescriptor fd(-1);
        EXPECT_EQ(OpenRegularFile(c.path, fd), c.error) << c.path;
        // The descriptor is filled only when the open succeeds.
        EXPECT_EQ(fd.get() >= 0, c.error == 0) << c.path;
    }
}

// The pieces joined are the file's first `limit` bytes, a file of several
// chunks included.
TEST_F(PosixFile, ReadsInChunksUpToTheLimit) {
    // The size 2 * kReadChunk + 5 makes a full read span three chunks, and since 7 and 256 share
    // no factor, i * 7 cycles through every byte value, NUL included.
    std::string bytes(2 * kReadChunk + 5, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7);
    }
    FileDescriptor fd(-1);
    ASSERT_EQ(OpenRegularFile(Write("big", bytes), fd), 0);
    // The limits are 0, 3, one byte past a chunk boundary, and SIZE_MAX, which substr clamps to
    // the whole file; the same descriptor serves every read, so each one must start at the
    // beginning.
    for (const std::size_t limit : {std::size_t{0}, std::size_t{3}, kReadChunk + 1, SIZE_MAX}) {
        std::string joined;
        // Starting size at 99 shows that ReadInChunks overwrites it, even with 0.
        std::size_t size = 99;
        ASSERT_EQ(
            ReadInChunks(fd.get(), limit, size, [&](std::string_view chunk) { joined += chunk; }),
            0);
        EXPECT_EQ(joined, bytes.substr(0, limit));
        EXPECT_EQ(size, joined.size());
    }
    std::string whole;
    ASSERT_EQ(ReadWholeFile(fd.get(), whole), 0);
    EXPECT_EQ(whole, bytes);
}

TEST_F(PosixFile, WriteByRenamingReplacesTheFileAndLeavesNothingElse) {
    const std::string path = Write("list.dat", "old");
    EXPECT_EQ(WriteByRenaming(path, "new"), 0);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");

    fs::create_symlink(path, dir_ / "link.dat");
    // A symlink in the target's place is refused with ELOOP rather than followed.
    EXPECT_EQ(WriteByRenaming((dir_ / "link.dat").string(), "planted"), ELOOP);
    EXPECT_EQ(WriteByRenaming((dir_ / "none" / "x.dat").string(), "x"), ENOENT);
    // Only list.dat and link.dat remain, so neither the successful write nor the failed ones left
    // a temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}
