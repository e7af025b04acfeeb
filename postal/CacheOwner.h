#pragma once

#include <sys/types.h>

#include <string>

// The hold of the one copy of the program that owns the cache folder
// data/prefectures: the first copy in a program folder to split its list.
//
// The owner keeps an exclusive lock, taken without waiting, on the data
// folder's own descriptor for as long as it lives; the cache folder may be
// removed by hand, so the lock must not go with it. Only the owner creates,
// writes or removes anything in the cache folder. A copy that finds it owned,
// or cannot take the lock at all (a file system that keeps no locks, a data
// folder it may not read), holds nothing here and keeps its cache in memory
// (SearchProgram): no copy ever waits for another.
class CacheOwner {
  public:
    CacheOwner() = default;
    ~CacheOwner();
    CacheOwner(const CacheOwner&) = delete;
    CacheOwner& operator=(const CacheOwner&) = delete;

    // Tries to own dataFolder/prefectures (file-system bytes); false when it
    // cannot. The owner makes the folder anew: one that a copy left behind
    // when it was killed goes first (a symbolic link in its place is removed,
    // never followed). Throws EFCreateError naming the step that failed and
    // its reason when the folder cannot be made, or when the data folder
    // cannot be opened for a reason other than its rights; an owner stays
    // the owner all the same, with no folder to remove.
    bool Take(const std::string& dataFolder);
    bool Owns() const noexcept { return dataFd_ >= 0; }

    // Removes the folder this owner made (that very folder, by its device and
    // inode, whatever now has its name; nothing when it is gone) with what it
    // holds, and lets the cache go to the next copy. Returns the empty text,
    // or why the folder stays.
    std::u16string End() noexcept;

  private:
    void MakeFolder();

    int dataFd_ = -1;   // the data folder, locked
    int cacheFd_ = -1;  // the folder made
    std::string cacheFolder_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};
