#include "PosixFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <linux/limits.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "StopSignals.h"

int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0 && RetryAfterInterrupt(errno)) {
            continue;
        }
        if (put < 0) {
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return 0;
}

namespace {

// Whether the file at `path` could be opened for writing as it stands, without
// creating or truncating it: 0 when it could or does not exist, else the errno
// that opening it would meet. O_NOFOLLOW refuses a link planted in its place.
int CheckWritable(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return errno == ENOENT ? 0 : errno;
    }
    ::close(fd);
    return 0;
}

// Creates a new file beside `path` under a name of its own, never one a
// prefecture file can have (those end in ".dat"); returns its descriptor or -1.
int CreateTemporaryBeside(const std::string& path, std::string& temporary) {
    static unsigned serial = 0;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder + "/.tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
        const int fd =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

}  // namespace

int OpenRegularFile(const std::string& path, FileDescriptor& fd, struct stat* status) {
    // Non-blocking, so that a named pipe in the file's place cannot hang us.
    FileDescriptor opened(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (opened.get() < 0) {
        return errno;
    }
    struct stat own {};
    struct stat& st = status != nullptr ? *status : own;
    if (::fstat(opened.get(), &st) != 0) {
        return errno;
    }
    if (S_ISDIR(st.st_mode)) {
        return EISDIR;
    }
    if (!S_ISREG(st.st_mode)) {
        return EINVAL;
    }
    fd.reset(opened.release());
    return 0;
}

bool SameFileAsBefore(int fd, const struct stat& before) {
    struct stat now {};
    // Not the change time: a file renamed away or removed (a list replaced
    // by a new one, as an update does) keeps its bytes, but not its ctime.
    return ::fstat(fd, &now) == 0 && now.st_dev == before.st_dev && now.st_ino == before.st_ino &&
           now.st_size == before.st_size && now.st_mtim.tv_sec == before.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
}

ssize_t ReadAt(int fd, char* into, std::size_t length, std::size_t offset) {
    for (;;) {
        const ssize_t got = ::pread(fd, into, length, static_cast<off_t>(offset));
        if (got >= 0 || !RetryAfterInterrupt(errno)) {
            return got;
        }
    }
}

namespace {

// 2 MiB, the size of a huge page on the machines we run on.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

template <class Bytes>
int ReadWhole(int fd, Bytes& bytes, std::size_t limit) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return errno;
    }
    // The size is what the file says of itself: checked before it is trusted
    // with memory.
    if (static_cast<std::uintmax_t>(st.st_size) > limit) {
        return EFBIG;
    }
    // A byte more than the file holds: the read that meets its end needs no
    // room of its own, so the bytes are not moved to a larger buffer (each
    // new page of which is a fault) to learn that nothing follows.
    bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t done = 0;
    for (;;) {
        if (done == bytes.size()) {
            bytes.resize(bytes.size() + 4096);  // the file has grown meanwhile
        }
        const ssize_t got = ReadAt(fd, bytes.data() + done, bytes.size() - done, done);
        if (got < 0) {
            return errno;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
        if (done >= limit) {
            bytes.resize(0);
            return EFBIG;
        }
    }
    bytes.resize(done);
    return 0;
}

// HeldBytes to ReadWhole, as a string is.
struct HeldBytesAsString {
    HeldBytes& held;
    std::size_t size() const { return held.Size(); }
    void resize(std::size_t size) { held.Resize(size); }
    char* data() { return held.Data(); }
};

}  // namespace

int ReadWholeFile(int fd, std::string& bytes, std::size_t limit) {
    const int error = ReadWhole(fd, bytes, limit);
    if (error == EFBIG) {
        bytes = std::string();  // nothing held
    }
    return error;
}

int ReadWholeFile(int fd, HeldBytes& bytes, std::size_t limit) {
    HeldBytesAsString asString{bytes};
    return ReadWhole(fd, asString, limit);
}

HeldBytes::~HeldBytes() {
    std::free(data_);
}

void HeldBytes::Resize(std::size_t size) {
    if (size > capacity_) {
        std::size_t capacity = std::max(size, capacity_ * 2);
        void* room = nullptr;
        if (capacity >= kHugePage) {
            // Whole pages, not whole huge pages: the last one would hold
            // more of nothing than the faults it spares are worth.
            capacity = (capacity + 4095) / 4096 * 4096;
            room = std::aligned_alloc(kHugePage, capacity);
            if (room != nullptr) {
                ::madvise(room, capacity, MADV_HUGEPAGE);  // a wish: without it, small pages
            }
        } else {
            room = std::malloc(capacity);
        }
        if (room == nullptr) {
            throw std::bad_alloc();
        }
        if (size_ != 0) {
            std::memcpy(room, data_, size_);
        }
        std::free(data_);
        data_ = static_cast<char*>(room);
        capacity_ = capacity;
    }
    size_ = size;
}

int ReadInChunks(int fd, std::size_t limit, std::size_t& size,
                 const std::function<void(std::string_view)>& chunk) {
    ReadBuffer buffer(kReadChunk);
    size = 0;
    while (size < limit) {
        const ssize_t got = ReadAt(fd, buffer.data(), std::min(buffer.size(), limit - size), size);
        if (got < 0) {
            return errno;
        }
        if (got == 0) {
            break;
        }
        if (chunk) {
            chunk(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        }
        size += static_cast<std::size_t>(got);
    }
    return 0;
}

bool NameTooLong(std::string_view path) {
    if (path.size() >= PATH_MAX) {
        return true;
    }
    for (std::size_t start = 0; start < path.size();) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash - start > NAME_MAX) {
            return true;
        }
        start = slash + 1;
    }
    return false;
}

int WriteByRenaming(const std::string& path, std::string_view bytes) {
    if (const int error = CheckWritable(path); error != 0) {
        return error;
    }
    std::string temporary;
    const int fd = CreateTemporaryBeside(path, temporary);
    if (fd < 0) {
        return errno;
    }
    int error = WriteAll(fd, bytes);
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
    }
    return error;
}
