/*
 * Takes, settles and ends one copy's claim on the shared cache folder. Take waits for an exclusive
 * flock on the data folder, opens or makes the cache folder, and tries an exclusive flock on it
 * without waiting. A copy that gets it keeps both descriptors and returns true. The caller then
 * builds the cache and calls Settle, which writes the stamp, turns the cache lock to shared and
 * drops the data-folder lock. Any other copy checks the stamp and shares. End takes the
 * data-folder lock again and removes the folder only when no other copy holds it.
 */
#include "CacheClaim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/AnsiString.h"
#include "platform/Exceptions.h"
#include "platform/FileDescriptor.h"

namespace {

constexpr const char* kCacheName = "prefectures";

// Path bytes as UTF-16, for the messages.
std::u16string Shown(const std::string& path) {
    return Utf8ToWide(path);
}

// The system's text for an errno, in full-width parentheses, to follow the failed step in a
// message.
std::u16string Reason(int error) {
    return u"（" + Utf8ToWide(std::strerror(error)) + u"）";
}

// flock, again when a signal interrupts a wait; 0 or the errno.
int Lock(int fd, int operation) {
    while (::flock(fd, operation) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

[[noreturn]] void Fail(std::u16string what, int error, std::u16string_view advice) {
    throw EFCreateError(std::move(what) + Reason(error) + u"。" + std::u16string(advice));
}

// Close-on-exec throughout, so that a program we start (the link opener) holds
// no lock after we are gone.
int OpenFolder(int at, const char* name) {
    return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The cache folder, made when missing, opened as a folder of its own: a
// symbolic link in its place (left by someone else) is removed, never followed.
int OpenCacheFolder(int data, const std::string& cacheFolder) {
    // Two rounds: a symbolic link found in the first is unlinked and the folder made again. A link
    // that is back by the second round ends in ELOOP below.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // EEXIST is no failure: the folder is usually there already, made by an earlier or a
        // running copy.
        if (::mkdirat(data, kCacheName, 0755) != 0 && errno != EEXIST) {
            Fail(u"フォルダー「" + Shown(cacheFolder) + u"」を作成できません", errno,
                 u"フォルダー data に書き込みできることを確かめてください");
        }
        const int fd = OpenFolder(data, kCacheName);
        if (fd >= 0) {
            return fd;
        }
        const int error = errno;
        struct stat st {};
        // O_NOFOLLOW gives ELOOP on a link and O_DIRECTORY gives ENOTDIR on a non-folder. Only an
        // entry that lstat shows to be a link is removed; a plain file in its place fails.
        if ((error != ELOOP && error != ENOTDIR) ||
            ::fstatat(data, kCacheName, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) {
            Fail(u"フォルダー「" + Shown(cacheFolder) + u"」を開けません", error,
                 u"フォルダー data の中身を確かめてください");
        }
        ::unlinkat(data, kCacheName, 0);
    }
    Fail(u"フォルダー「" + Shown(cacheFolder) + u"」を開けません", ELOOP,
         u"フォルダー data の中身を確かめてください");
}

void WriteStamp(int cache, const std::string& cacheFolder, const std::string& stamp) {
    // O_TRUNC, so an older stamp never leaves trailing bytes behind.
    FileDescriptor file(::openat(cache, CacheClaim::kStampFile,
                                 O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    const auto fail = [&](int error) {
        Fail(u"ファイル「" + Shown(cacheFolder + "/" + CacheClaim::kStampFile) +
                 u"」を作成できません",
             error, u"フォルダーに書き込みできることを確かめてください");
    };
    if (file.get() < 0) {
        fail(errno);
    }
    std::string_view rest = stamp;
    // Loops over short writes; on EINTR put is negative, nothing is consumed and the write is
    // tried again.
    while (!rest.empty()) {
        const ssize_t put = ::write(file.get(), rest.data(), rest.size());
        if (put < 0 && errno != EINTR) {
            fail(errno);
        }
        rest.remove_prefix(put < 0 ? 0 : static_cast<std::size_t>(put));
    }
    // The close result is checked too, since a write error may be reported only there.
    if (::close(file.release()) != 0) {
        fail(errno);
    }
}

// The stamp another copy left; empty when there is none to read.
std::string ReadStamp(int cache) {
    FileDescriptor file(::openat(cache, CacheClaim::kStampFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    std::string stamp;
    char buffer[256];
    ssize_t got = 0;
    // Stops at end of file, on a read error, or once 4096 bytes or more are in. A missing file
    // leaves got at 0 and the stamp empty.
    while (file.get() >= 0 && stamp.size() < 4096 &&
           ((got = ::read(file.get(), buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))) {
        stamp.append(buffer, static_cast<std::size_t>(got < 0 ? 0 : got));
    }
    return got < 0 ? std::string() : stamp;
}

[[noreturn]] void LockFailed(const std::string& folder, int error) {
    Fail(u"フォルダー「" + Shown(folder) + u"」をロックできません", error,
         u"ロックを使えるファイルシステムにプログラムのフォルダーを置いてください");
}

}  // namespace

CacheClaim::~CacheClaim() {
    Release();
}

bool CacheClaim::Take(const std::string& dataFolder,
                      const std::function<std::string()>& stampOfList) {
    // A second Take drops whatever the first one held.
    Release();
    cacheFolder_ = dataFolder + "/" + kCacheName;
    FileDescriptor data(::open(dataFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (data.get() < 0) {
        Fail(u"フォルダー「" + Shown(dataFolder) + u"」を開けません", errno,
             u"フォルダーがあり、読み取りできることを確かめてください");
    }
    // Waits, so a copy that is deciding or still building (it keeps this lock until Settle or
    // Abandon) is never overtaken.
    if (const int error = Lock(data.get(), LOCK_EX); error != 0) {
        LockFailed(dataFolder, error);
    }
    FileDescriptor cache(OpenCacheFolder(data.get(), cacheFolder_));
    // Under the short lock, so no other copy can decide between this test and keeping the lock.
    const int alone = Lock(cache.get(), LOCK_EX | LOCK_NB);
    if (alone == 0) {
        dataFd_ = data.release();
        cacheFd_ = cache.release();
        return true;
    }
    if (alone != EWOULDBLOCK) {
        LockFailed(cacheFolder_, alone);
    }
    // stampOfList is called only on this path, when another copy already uses the cache.
    if (ReadStamp(cache.get()) != stampOfList()) {
        throw EFCreateError(
            u"同じフォルダーで、別の KEN_ALL.CSV を読んだヌピカが動いています（フォルダー「" +
            Shown(cacheFolder_) + u"」を使用中）。そちらを終了してから起動してください");
    }
    // Returning drops `data` and with it the short lock; the shared lock on the cache fd stays for
    // the claim's life.
    if (const int error = Lock(cache.get(), LOCK_SH); error != 0) {
        LockFailed(cacheFolder_, error);
    }
    cacheFd_ = cache.release();
    return false;
}

void CacheClaim::Settle(const std::string& stamp) {
    // Taken into a local so that the short lock goes at return, even when a step below throws, and
    // only after the stamp is written and the lock shared.
    const FileDescriptor data(std::exchange(dataFd_, -1));  // released however this ends
    WriteStamp(cacheFd_, cacheFolder_, stamp);
    // flock on the same descriptor turns the exclusive lock into a shared one, which other copies
    // can then join.
    if (const int error = Lock(cacheFd_, LOCK_SH); error != 0) {
        LockFailed(cacheFolder_, error);
    }
}

void CacheClaim::Abandon() noexcept {
    if (dataFd_ >= 0) {
        ::close(dataFd_);
        dataFd_ = -1;
    }
}

std::u16string CacheClaim::End(const std::string& dataFolder) noexcept {
    Abandon();  // our own short lock would keep us waiting below
    const std::string cacheFolder = dataFolder + "/" + kCacheName;
    // Owned here, so the claim's descriptor is closed however End returns.
    FileDescriptor held(std::exchange(cacheFd_, -1));
    const auto left = [&](int error) -> std::u16string {
        struct stat st {};
        // No message when the folder is already gone.
        if (::lstat(cacheFolder.c_str(), &st) != 0 && errno == ENOENT) {
            return {};  // nothing stays
        }
        return u"フォルダー「" + Shown(cacheFolder) + u"」を削除できません" + Reason(error) +
               u"。ほかのヌピカが動いていなければ、このフォルダーは削除してかまいません";
    };
    FileDescriptor data(::open(dataFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (data.get() < 0) {
        return left(errno);
    }
    if (const int error = Lock(data.get(), LOCK_EX); error != 0) {
        return left(error);
    }
    // A claim that was never taken, or was released, opens the folder afresh to test it.
    FileDescriptor opened(held.get() >= 0 ? -1 : OpenFolder(data.get(), kCacheName));
    const int cache = held.get() >= 0 ? held.get() : opened.get();
    if (cache < 0 && errno == ENOENT) {
        return {};
    }
    // Something else in the folder's place (a symbolic link) is no cache that
    // a copy can hold: it goes as the folder would, the link itself only.
    if (cache >= 0) {
        // On our own descriptor this turns our shared lock into an exclusive one; it fails only
        // while another copy holds its shared lock.
        if (const int error = Lock(cache, LOCK_EX | LOCK_NB); error == EWOULDBLOCK) {
            return {};  // another copy still uses it, and removes it at its end
        } else if (error != 0) {
            return left(error);
        }
    } else if (errno != ELOOP && errno != ENOTDIR) {
        return left(errno);
    }
    std::error_code failed;
    // std::filesystem::remove_all removes a symbolic link itself, not what it points to; the
    // error_code form reports failure rather than throwing it.
    std::filesystem::remove_all(cacheFolder, failed);
    return failed ? left(failed.value()) : std::u16string();
}

void CacheClaim::Release() noexcept {
    Abandon();
    if (cacheFd_ >= 0) {
        ::close(cacheFd_);
        cacheFd_ = -1;
    }
}
