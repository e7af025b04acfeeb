#pragma once

#include "platform/AnsiString.h"
#include "platform/Application.h"
#include "platform/FolderLock.h"
#include "platform/StringList.h"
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

    WindowHandle OwnerHandle;
    AnsiString AppDir;
    TStringList AllRecords;
    TStringList PrefRecords;
    TStringList PrefIndex;
    OfficeList Offices;

  private:
    // Shared with every other copy of the program running on the same data
    // folder while this store lives.
    FolderLock dataLock_;
};

// The lookups' answer when nothing matches: "該当なし！".
const AnsiString& NoResult();

// Pieces of the code lookup shared with the code index (CodeIndex.h), which
// answers many codes from the same cache.

// The cache file of a prefecture, for reading; EFOpenError when the name
// cannot be one file of the cache folder.
std::u16string PrefectureFileToRead(const AnsiString& appDir, const AnsiString& prefecture);

// The code lookup's hits (each prefecture, city and town one after the other,
// hits joined by "\r\n") as it shows them: "以下に登録がない場合" becomes
// "（町域不明）" and "（次のビルを除く）" goes.
AnsiString RewriteHits(const AnsiString& hits);
