#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "platform/AnsiString.h"
#include "platform/Application.h"
#include "platform/StringList.h"
#include "postal/CacheOwner.h"
#include "postal/CacheRecords.h"
#include "postal/CodeAnswer.h"
#include "postal/OfficeList.h"

// The postal data store. Construction loads the national list from
// AppDir/data/KEN_ALL.CSV (and the offices' list beside it, when there is
// one); BuildPrefectureFiles splits it into one cache file per prefecture and
// an in-memory index of code ranges; the lookups read those files; the end of
// the store removes what it made.
//
// The cache folder AppDir/data/prefectures has one owner: the first copy of
// the program in the folder to split its list (CacheOwner). The owner writes
// the files there and removes the folder at its end. Any other copy (a second
// window, the companion beside a window, a copy on a newer list, a copy that
// cannot lock) keeps the same files in memory, and its lookups give the same
// answers and the same failures as the files would; it never waits for the
// owner and never touches its folder.
//
// Arguments and results are code page 932 bytes. Failures of the file work end
// the program through ShowFatalError, and the operation returns what it has.
class SearchProgram {
  public:
    explicit SearchProgram(WindowHandle ownerHandle);
    ~SearchProgram();
    SearchProgram(const SearchProgram&) = delete;
    SearchProgram& operator=(const SearchProgram&) = delete;

    // Writes the prefecture files (or keeps them, see above) and fills
    // PrefIndex; returns the prefecture names in list order, each followed by
    // "\n".
    AnsiString BuildPrefectureFiles();

    // Loads the prefecture's file into PrefRecords and lists its cities.
    AnsiString GetCities(AnsiString prefecture);
    // Town areas of the first run of the city in PrefRecords.
    AnsiString GetTowns(AnsiString city);
    // Code of the first record with this city and town area, or "該当なし！".
    AnsiString GetPostalCode(AnsiString city, AnsiString town);
    // Every address with this code, one per "\r\n"-separated line, then the
    // offices with it (CodeAnswer), or "該当なし！".
    AnsiString GetAddresses(AnsiString code);

    // The code lookup without the split, for a few codes: the split's own walk
    // of the list, keeping only the records that the asked codes can meet, then
    // GetAddresses on them. Nothing is written, locked or removed.
    struct StraightAnswers {
        // False only where the program's folder is unknown: the split says why.
        bool answered = false;
        // What BuildPrefectureFiles returns.
        AnsiString prefectures;
        // Per code, what GetAddresses returns and what it would raise on its
        // way (shown through ShowFatalError there); empty after a failure of
        // the walk, which is shown as the split shows it.
        std::vector<AnsiString> addresses;
        std::vector<std::exception_ptr> failures;
    };
    StraightAnswers GetAddressesStraight(const std::vector<AnsiString>& codes);

    // Loads a prefecture's cache file into `records` as GetCities loads it,
    // from the folder or from memory; throws EFOpenError as the load does.
    void LoadPrefectureFile(const AnsiString& prefecture, TStringList& records) const;
    // The size of a prefecture's cache file in bytes, or 0 when there is none.
    std::size_t PrefectureFileSize(const AnsiString& prefecture) const;
    // Whether this copy owns the cache folder (from its split on).
    bool OwnsCache() const noexcept { return cache_.Owns(); }

    WindowHandle OwnerHandle;
    // The program's folder in its ANSI form, for showing; the files are
    // reached through AppPath, which no conversion has touched.
    AnsiString AppDir;
    TStringList AllRecords;
    TStringList PrefRecords;
    TStringList PrefIndex;
    OfficeList Offices;

    // The program's folder as the file system names it (its bytes as they
    // are); empty when it is not known.
    const std::string& AppPath() const noexcept { return appPath_; }

    // Called at the end of the store with the reason when its cache folder
    // should go but stays. Nothing is called by default: the window says
    // nothing then.
    void OnCacheLeft(std::function<void(const std::u16string& reason)> report) {
        cacheLeft_ = std::move(report);
    }

  private:
    friend void EndLivingStores() noexcept;
    // Removes the cache folder of an owner; the first call only does anything.
    void EndCache() noexcept;
    // A cache file by its path, from the folder or from memory.
    void LoadCacheFile(const std::string& path, TStringList& into) const;

    std::string appPath_;
    CacheOwner cache_;
    // The cache files of a copy that does not own the folder.
    KeptFiles kept_;
    bool inMemory_ = false;
    bool ended_ = false;
    std::function<void(const std::u16string&)> cacheLeft_;
};

// Ends the cache of every owner still alive, as its destruction would; for a
// process that ends through exit() without destroying them. Runs at exit.
void EndLivingStores() noexcept;
