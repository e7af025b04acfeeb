#pragma once

#include <functional>
#include <string>

// One copy's hold on the cache folder data/prefectures, which every copy of the
// program running from the same folder shares.
//
// Two advisory locks keep the copies apart. A short one, exclusive on the data
// folder's own descriptor, is held only while a copy decides whether it may use
// the cache and while it removes it, so those steps never interleave. A long
// one, shared on the cache folder's descriptor, says for as long as the claim
// lives that the cache is in use. A copy that can make that one exclusive
// (without waiting, under the short lock) is alone with the cache.
//
// The copy that finds itself alone writes the stamp of the list it builds the
// cache from into the folder; a later copy shares the cache only when its own
// list has the same stamp. Whatever fails (a folder that cannot be opened, a
// lock the file system refuses), the copy gets no claim and touches nothing in
// the cache.
class CacheClaim {
  public:
    CacheClaim() = default;
    ~CacheClaim();
    CacheClaim(const CacheClaim&) = delete;
    CacheClaim& operator=(const CacheClaim&) = delete;

    // Claims the cache folder under `dataFolder` (file-system bytes): makes
    // the folder when it is missing (a symbolic link in its place is removed,
    // never followed). A copy alone with the cache gets true and builds it,
    // holding the short lock until Settle (or Abandon), so that no other copy
    // decides before the stamp is there. A copy that finds the cache in use
    // compares `stampOfList()` with its stamp and gets false: it shares.
    // Throws EFCreateError naming the step that failed and its reason, or
    // that another copy runs on another list; the claim is then not held.
    bool Take(const std::string& dataFolder, const std::function<std::string()>& stampOfList);
    // The cache is built: stamps it with the list it was built from and lets
    // other copies decide. Throws EFCreateError when the stamp cannot be written.
    void Settle(const std::string& stamp);
    // Lets other copies decide without a stamp (they then share nothing).
    void Abandon() noexcept;
    bool Held() const noexcept { return cacheFd_ >= 0; }

    // Ends the claim: removes the cache folder when no other copy holds it.
    // Meant once, for the end of a run; a claim never taken may end too (the
    // folder is then removed only when nobody holds it). Returns the empty
    // text, or why a cache that should go stays.
    std::u16string End(const std::string& dataFolder) noexcept;

    // The file in the cache folder that holds the stamp; its name ends in no
    // ".dat", so no prefecture file can stand in its place.
    static constexpr const char* kStampFile = "list.stamp";

  private:
    void Release() noexcept;

    int cacheFd_ = -1;
    int dataFd_ = -1;  // the short lock, while a copy alone builds the cache
    std::string cacheFolder_;
};
