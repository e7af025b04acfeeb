#include "CacheOwner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/AnsiString.h"
#include "platform/Exceptions.h"
#include "platform/FileDescriptor.h"

namespace {

constexpr const char* kCacheName = "prefectures";

std::u16string Reason(int error) {
    return u"（" + Utf8ToWide(std::strerror(error)) + u"）";
}

[[noreturn]] void Fail(std::u16string what, int error, std::u16string_view advice) {
    throw EFCreateError(std::move(what) + Reason(error) + u"。" + std::u16string(advice));
}

// Close-on-exec throughout, so that a program we start (the link opener) holds
// no lock after we are gone; no link is ever followed.
int OpenFolder(int at, const char* name) {
    return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int RemoveEntry(int folder, const char* name);

// Removes what the open folder holds; 0 or the errno that stopped it.
int EmptyFolder(int folder) {
    const int listed = ::dup(folder);
    DIR* const dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (dir == nullptr) {
        const int error = errno;
        if (listed >= 0) {
            ::close(listed);
        }
        return error;
    }
    // Read whole first: what readdir gives while its folder changes is
    // unspecified.
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
    }
    int error = errno;
    ::closedir(dir);
    for (const std::string& name : names) {
        if (const int failed = RemoveEntry(folder, name.c_str()); failed != 0 && error == 0) {
            error = failed;
        }
    }
    return error;
}

// Removes a file, a link or a whole folder in `folder`.
int RemoveEntry(int folder, const char* name) {
    if (::unlinkat(folder, name, 0) == 0) {
        return 0;
    }
    if (errno != EISDIR && errno != EPERM) {
        return errno;
    }
    const FileDescriptor inner(OpenFolder(folder, name));
    if (inner.get() < 0) {
        return errno;
    }
    if (const int error = EmptyFolder(inner.get()); error != 0) {
        return error;
    }
    return ::unlinkat(folder, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

}  // namespace

CacheOwner::~CacheOwner() {
    for (const int fd : {cacheFd_, dataFd_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

bool CacheOwner::Take(const std::string& dataFolder) {
    cacheFolder_ = dataFolder + "/" + kCacheName;
    FileDescriptor data(::open(dataFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (data.get() < 0) {
        if (errno == EACCES) {
            return false;
        }
        Fail(u"フォルダー「" + Utf8ToWide(dataFolder) + u"」を開けません", errno,
             u"フォルダーがあり、読み取りできることを確かめてください");
    }
    // Without waiting: a folder owned already, or a lock the file system
    // refuses, leaves this copy to its memory.
    if (::flock(data.get(), LOCK_EX | LOCK_NB) != 0) {
        return false;
    }
    dataFd_ = data.release();
    MakeFolder();
    return true;
}

void CacheOwner::MakeFolder() {
    const std::u16string shown = Utf8ToWide(cacheFolder_);
    struct stat st {};
    if (::fstatat(dataFd_, kCacheName, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // Left by an owner that was killed, or put there by hand: the cache is
        // ours to replace. Anything but a folder or a link is nobody's cache.
        if (!S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode)) {
            Fail(u"フォルダー「" + shown + u"」を作成できません", EEXIST,
                 u"フォルダー data の中身を確かめてください");
        }
        if (const int error = RemoveEntry(dataFd_, kCacheName); error != 0) {
            Fail(u"前に残ったフォルダー「" + shown + u"」を削除できません", error,
                 u"このフォルダーを削除してから起動してください");
        }
    }
    if (::mkdirat(dataFd_, kCacheName, 0755) != 0) {
        Fail(u"フォルダー「" + shown + u"」を作成できません", errno,
             u"フォルダー data に書き込みできることを確かめてください");
    }
    // Held open for the owner's life, so that its inode is not handed to
    // another folder should this one be removed by hand.
    cacheFd_ = OpenFolder(dataFd_, kCacheName);
    if (cacheFd_ < 0 || ::fstat(cacheFd_, &st) != 0) {
        Fail(u"フォルダー「" + shown + u"」を開けません", errno,
             u"フォルダー data の中身を確かめてください");
    }
    device_ = st.st_dev;
    inode_ = st.st_ino;
}

std::u16string CacheOwner::End() noexcept {
    if (dataFd_ < 0) {
        return {};
    }
    // Closed last, after the removal: until then no other copy can own the
    // cache and make a folder of the same name.
    const FileDescriptor data(std::exchange(dataFd_, -1));
    const FileDescriptor made(std::exchange(cacheFd_, -1));
    struct stat st {};
    if (made.get() < 0 || ::fstatat(data.get(), kCacheName, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        st.st_dev != device_ || st.st_ino != inode_) {
        return {};  // ours is gone already
    }
    int error = EmptyFolder(made.get());
    if (error == 0 && ::unlinkat(data.get(), kCacheName, AT_REMOVEDIR) != 0) {
        error = errno;
    }
    if (error == 0) {
        return {};
    }
    return u"フォルダー「" + Utf8ToWide(cacheFolder_) + u"」を削除できません" + Reason(error) +
           u"。ほかのヌピカが動いていなければ、このフォルダーは削除してかまいません";
}
