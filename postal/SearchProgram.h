#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "platform/AnsiString.h"
#include "platform/Application.h"
#include "platform/StringList.h"
#include "postal/CacheClaim.h"
#include "postal/OfficeList.h"

// The postal data store. Construction loads the national list from
// AppDir/data/KEN_ALL.CSV (and the offices' list beside it, when there is
// one); BuildPrefectureFiles splits it into one cache file per prefecture
// under AppDir/data/prefectures and an in-memory index of code ranges; the
// lookups read those files; destruction removes the cache folder.
//
// Arguments and results are code page 932 bytes. Failures of the file work end
// the program through ShowFatalError, and the operation returns what it has.
class SearchProgram {
  public:
    explicit SearchProgram(WindowHandle ownerHandle);
    ~SearchProgram();
    SearchProgram(const SearchProgram&) = delete;
    SearchProgram& operator=(const SearchProgram&) = delete;

    // Writes the prefecture files and fills PrefIndex; returns the prefecture
    // names in list order, each followed by "\n".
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

    // The code lookup without the cache, for a few codes: one walk of the
    // list as BuildPrefectureFiles makes it, keeping only the records of the
    // asked codes, then GetAddresses on what the files would hold.
    struct StraightAnswers {
        // False where the list is too odd to answer so (a prefecture name the
        // split cannot save, an index line naming no file it saved): split.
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

    // From now on the end of the store leaves the cache alone unless it
    // was split: a store answering straight neither creates nor removes it.
    void TouchCacheOnlyWhenSplit() noexcept { touchOnlyWhenSplit_ = true; }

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
    // Ends the claim on the cache, removing it when no other copy uses it;
    // the first call only does anything.
    void EndCache() noexcept;

    std::string appPath_;
    // The cache folder, shared with every other copy of the program running
    // from the same folder on the same list, from the split to the end.
    CacheClaim cache_;
    bool ended_ = false;
    bool split_ = false;
    bool touchOnlyWhenSplit_ = false;
    std::function<void(const std::u16string&)> cacheLeft_;
};

// Ends the cache of every store still alive, as its destruction would; for a
// process that ends through exit() without destroying them. Runs at exit.
void EndLivingStores() noexcept;

// The lookups' answer when nothing matches: "該当なし！".
const AnsiString& NoResult();
