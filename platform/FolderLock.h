#pragma once

#include <string>

// An advisory lock on a folder, shared by every running copy of the program
// that works in it. Each copy holds it shared while it runs; at the end, a copy
// that can make it exclusive without waiting knows that no other copy is left.
// Nothing is written: the lock lives on the folder's own open descriptor.
class FolderLock {
  public:
    FolderLock() = default;
    // Opens the folder and takes the shared lock, waiting only while another
    // copy holds it exclusively (that copy is removing what it shares with us).
    // A folder that cannot be opened leaves the lock unheld.
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Makes the lock exclusive without waiting; false while another copy
    // holds the folder. A lock that is not held has nobody to wait for. Meant
    // for the end of a run: a failed attempt may leave the lock released.
    bool TryMakeExclusive() noexcept;

  private:
    void Release() noexcept;

    int fd_ = -1;
};
