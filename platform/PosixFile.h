#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "FileDescriptor.h"

// The file steps of the text-file load and save on POSIX calls. Each returns
// 0 or the errno that stopped it; the caller words the failure for the user.

// Files are read this much at a time where they are read through rather than
// kept: a small buffer that stays in the cache costs far less than fresh
// memory for the whole file. (The fuzz build reads in far smaller pieces.)
#ifndef NUPIKA_READ_CHUNK
#define NUPIKA_READ_CHUNK (64 * 1024)
#endif
inline constexpr std::size_t kReadChunk = NUPIKA_READ_CHUNK;

// A buffer for reading into, left as it is allocated: zeroing what the read
// overwrites at once would only cost time.
class ReadBuffer {
  public:
    explicit ReadBuffer(std::size_t size) : bytes_(new char[size]), size_(size) {}
    char* data() { return bytes_.get(); }
    std::size_t size() const { return size_; }
    // Makes it `size` long, keeping its first `kept` bytes.
    void Resize(std::size_t size, std::size_t kept) {
        std::unique_ptr<char[]> bytes(new char[size]);
        std::memcpy(bytes.get(), bytes_.get(), kept);
        bytes_ = std::move(bytes);
        size_ = size;
    }

  private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_;
};

// Opens a regular file for reading into `fd` (EINVAL for anything but a
// regular file or a folder, EISDIR for a folder), and gives its status in
// `status` when asked. A named pipe in the file's place cannot hang the open.
int OpenRegularFile(const std::string& path, FileDescriptor& fd, struct stat* status = nullptr);

// Whether an open file is still as `before` described it: the same file, of
// the same size, not written to since (by its modification time).
bool SameFileAsBefore(int fd, const struct stat& before);

// Writes all bytes; returns 0 or the errno that stopped it. A write that a
// signal interrupts is made again unless a stop was asked.
int WriteAll(int fd, std::string_view bytes);

// Reads up to `length` bytes at `offset`; returns the count (0 at the end) or
// -1. A read that a signal interrupts is made again unless a stop was asked.
ssize_t ReadAt(int fd, char* into, std::size_t length, std::size_t offset);

// Reads a whole file from its start into `bytes`, also what it grew by
// meanwhile; EFBIG, with nothing held, for a file of more than `limit` bytes.
int ReadWholeFile(int fd, std::string& bytes, std::size_t limit = SIZE_MAX);

// Bytes read whole and held for long. Megabytes of them lie in memory that
// the kernel may back with huge pages: a fault for 2 MiB rather than one for
// each 4 KiB page, which is most of what holding a list costs a fresh process.
class HeldBytes {
  public:
    HeldBytes() = default;
    ~HeldBytes();
    HeldBytes(const HeldBytes&) = delete;
    HeldBytes& operator=(const HeldBytes&) = delete;

    std::string_view View() const { return {data_, size_}; }

    // Room for `size` bytes, the first ones kept; their count becomes `size`.
    // Throws std::bad_alloc when there is no such room.
    void Resize(std::size_t size);
    char* Data() { return data_; }
    std::size_t Size() const { return size_; }

  private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// ReadWholeFile into held bytes.
int ReadWholeFile(int fd, HeldBytes& bytes, std::size_t limit = SIZE_MAX);

// Reads a file from its start a chunk at a time without keeping it, up to
// `limit` bytes or its end, whichever comes first, and calls `chunk` (when
// given) with each piece; `size` is what was read.
int ReadInChunks(int fd, std::size_t limit, std::size_t& size,
                 const std::function<void(std::string_view)>& chunk);

// Writes the bytes as the file at `path` by way of a new file beside it,
// renamed over it once whole, so that nobody reading it meets it half-written.
// A link planted in the file's place is refused; on failure no new file is
// left behind.
int WriteByRenaming(const std::string& path, std::string_view bytes);

// Whether the file system would refuse the path for its length alone (a name
// in it longer than NAME_MAX bytes, or the whole PATH_MAX or more), as it
// refuses to open or create it: ENAMETOOLONG.
bool NameTooLong(std::string_view path);
