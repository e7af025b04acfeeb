#include "SearchProgram.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/Exceptions.h"
#include "postal/CacheRecords.h"

namespace {

// Columns of the national list that the store uses.
constexpr int kListCode = 2;
constexpr int kListPrefecture = 6;
constexpr int kListCity = 7;
constexpr int kListTown = 8;
constexpr int kListFieldsUsed = kListTown + 1;

// The phrases the split rewrites in a town area, and the code lookup in its
// answer. Each rewrite is made on the bytes of text that round trips
// unchanged, else on the decoded text.
constexpr std::u16string_view kUnlisted = u"以下に掲載がない場合";
constexpr std::u16string_view kUnregistered = u"以下に登録がない場合";
constexpr std::u16string_view kUnknownTown = u"（町域不明）";
constexpr std::u16string_view kNextBuildingsExcepted = u"（次のビルを除く）";

void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to) {
    for (std::size_t pos = text.find(from); pos != std::u16string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
}

std::string FileSystemPath(const AnsiString& ansiPath) {
    return WideToUtf8(AnsiToWide(ansiPath));
}

// Where the program's folder is not known, no path of ours can be formed:
// anything built on the empty folder would land in the file system's root.
template <class Failure>
void RequireAppDir(const AnsiString& appDir, std::u16string_view what) {
    if (appDir.empty()) {
        throw Failure(u"このプログラムのフォルダーがわからないため、" + std::u16string(what) +
                      u"を使えません。プログラムをフォルダー名を含むパスで起動してください");
    }
}

// A prefecture name becomes one file name inside the cache folder and nothing
// else: a name that would point elsewhere is refused as the file layer's own
// failure for the operation (Failure), so it ends like an unreadable file.
template <class Failure>
std::u16string PrefectureFile(const AnsiString& appDir, const AnsiString& name) {
    RequireAppDir<Failure>(appDir, u"data/prefectures");
    const std::u16string wideName = AnsiToWide(name);
    if (wideName == u"." || wideName == u".." ||
        wideName.find_first_of(u"/\0", 0, 2) != std::u16string::npos) {
        throw Failure(u"都道府県名「" + wideName +
                      u"」はファイル名にできません。全国一括データが正しいか確かめてください");
    }
    return AnsiToWide(appDir + "/data/prefectures/") + wideName + u".dat";
}

// The cache folder is ours to make. A symbolic link in its place (left by
// someone else) is removed, never written through, so that nothing is written
// outside the folder.
void MakeCacheFolder(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        ::unlink(path.c_str());
    }
    ::mkdir(path.c_str(), 0755);  // one level; an existing folder is fine
}

// One line of the national list, cut into the fields the split reads, each in
// its ANSI form. A line is cut on its bytes, and its record kept as bytes,
// where the fields decode and encode back to their own bytes; any other line
// goes the plain way: decoded, split as UTF-16 text, each field encoded again.
class ListLineFields {
  public:
    void FromAnsi(std::string_view line) {
        line_ = line;
        ansi_.SetCommaText(line, kListFieldsUsed);
        // The city and town area are checked with the record they make.
        for (const int used : {kListCode, kListPrefecture}) {
            if (used < ansi_.Count() && !RoundTripsUnchanged(ansi_.Strings(used))) {
                FromWide(AnsiToWide(line));
                return;
            }
        }
        ownBytes_ = true;
    }

    void FromWide(std::u16string_view line) {
        // Columns past the town area are never read.
        wide_.SetCommaText(line, kListFieldsUsed);
        ansi_.AssignEncoded(wide_);
        ownBytes_ = false;
    }

    // Throws the list's index failure for a field the line lacks.
    std::string_view Field(int index) const { return ansi_.Strings(index); }

    // Adds the line's prefecture file record to `records`: the code, the city
    // and the town area, whose "以下に掲載がない場合" reads "以下に登録がない場合".
    void AddRecord(TStringList& records) {
        static const AnsiString unlisted = Ansi(kUnlisted);
        static const AnsiString unregistered = Ansi(kUnregistered);
        const std::string_view town = Field(kListTown);
        if (ownBytes_) {
            record_ = Field(kListCode);
            record_ += ',';
            record_ += Field(kListCity);
            record_ += ',';
            if (town.find(unlisted) == std::string_view::npos) {
                record_ += town;
            } else {
                // Replaced on the bytes, which is right only for a town area
                // that round trips unchanged: the check of the record says so.
                AnsiString replaced(town);
                ReplaceAllAnsi(replaced, unlisted, unregistered);
                record_ += replaced;
            }
            if (records.TryAddAnsi(record_)) {
                return;
            }
            FromWide(AnsiToWide(line_));
        }
        std::u16string wideTown = wide_.Strings(kListTown);
        ReplaceAll(wideTown, kUnlisted, kUnregistered);
        wideRecord_ = wide_.Strings(kListCode);
        wideRecord_ += u',';
        wideRecord_ += wide_.Strings(kListCity);
        wideRecord_ += u',';
        wideRecord_ += wideTown;
        records.Add(wideRecord_);
    }

  private:
    std::string_view line_;
    AnsiFieldList ansi_;
    TStringList wide_;
    bool ownBytes_ = false;
    AnsiString record_;
    std::u16string wideRecord_;
};

}  // namespace

SearchProgram::SearchProgram(WindowHandle ownerHandle)
    : OwnerHandle(ownerHandle),
      AppDir(WideToAnsi(Utf8ToWide(ExtractFileDir(Application->ExeName())))) {
    try {
        RequireAppDir<EFOpenError>(AppDir, u"data/KEN_ALL.CSV");
        // Held before the split writes the cache, so that a copy ending
        // meanwhile on the same folder leaves the cache to us.
        dataLock_ = FolderLock(FileSystemPath(AppDir + "/data"));
        AllRecords.LoadFromFile(AnsiToWide(AppDir + "/data/KEN_ALL.CSV"));
        Offices.Load(AppDir);
    } catch (const Exception& e) {
        ShowFatalError(e, 0);
    }
}

SearchProgram::~SearchProgram() {
    // The cache is shared by every copy running on this folder: the last one
    // to end removes it. Without a folder of our own there is nothing to remove.
    if (AppDir.empty() || !dataLock_.TryMakeExclusive()) {
        return;
    }
    // remove_all deletes a symbolic link itself, never what it points at.
    std::error_code ignored;
    std::filesystem::remove_all(FileSystemPath(AppDir + "/data/prefectures"), ignored);
}

AnsiString SearchProgram::BuildPrefectureFiles() {
    ListLineFields fields;
    AnsiString lowest;
    AnsiString highest;
    AnsiString current;
    AnsiString names;
    auto addIndexLine = [&] { PrefIndex.Add(AnsiToWide(lowest + "," + highest + "," + current)); };
    try {
        RequireAppDir<EFCreateError>(AppDir, u"data/prefectures");
        MakeCacheFolder(FileSystemPath(AppDir + "/data/prefectures"));
        bool firstLine = true;
        auto splitLine = [&] {
            const std::string_view prefecture = fields.Field(kListPrefecture);
            if (prefecture != current) {
                if (!firstLine) {
                    PrefRecords.SaveToFile(PrefectureFile<EFCreateError>(AppDir, current));
                    PrefRecords.Clear();
                    addIndexLine();
                    lowest.clear();
                    highest.clear();
                }
                current = prefecture;
                names += current;
                names += '\n';
            }
            firstLine = false;
            const std::string_view code = fields.Field(kListCode);
            if (lowest.empty() && highest.empty()) {
                lowest = code;
                highest = code;
            } else {
                if (CompareAnsi(lowest, code) > 0) {
                    lowest = code;
                }
                if (CompareAnsi(highest, code) < 0) {
                    highest = code;
                }
            }
            fields.AddRecord(PrefRecords);
        };
        // A list still in its file is walked line by line as bytes; one that
        // was decoded already (or came with a byte-order mark) item by item.
        const bool walked = AllRecords.ForEachAnsiLine([&](std::string_view line) {
            fields.FromAnsi(line);
            splitLine();
        });
        for (int i = 0; !walked && i < AllRecords.Count(); ++i) {
            fields.FromWide(AllRecords.Strings(i));
            splitLine();
        }
        PrefRecords.SaveToFile(PrefectureFile<EFCreateError>(AppDir, current));
    } catch (const Exception& e) {
        ShowFatalError(e, 0);
    }
    addIndexLine();
    return names;
}

AnsiString SearchProgram::GetCities(AnsiString prefecture) {
    try {
        PrefRecords.LoadFromFile(PrefectureFile<EFOpenError>(AppDir, prefecture));
    } catch (const Exception& e) {
        ShowFatalError(e, OwnerHandle);
    }
    TStringList fields;
    AnsiString lastCity;
    AnsiString city;
    AnsiString result;
    for (int i = 0; i < PrefRecords.Count(); ++i) {
        fields.SetCommaText(PrefRecords.Strings(i));
        WideToAnsiInto(fields.Strings(kRecordCity), city);
        if (city != lastCity) {
            result += city;
            result += '\n';
            lastCity = city;
        }
    }
    return result;
}

AnsiString SearchProgram::GetTowns(AnsiString city) {
    TStringList fields;
    AnsiString field;
    AnsiString result;
    bool inRun = false;
    for (int i = 0; i < PrefRecords.Count(); ++i) {
        fields.SetCommaText(PrefRecords.Strings(i));
        WideToAnsiInto(fields.Strings(kRecordCity), field);
        if (field == city) {
            WideToAnsiInto(fields.Strings(kRecordTown), field);
            result += field;
            result += '\n';
            inRun = true;
        } else if (inRun) {
            break;  // only the city's first run counts
        }
    }
    return result;
}

AnsiString SearchProgram::GetPostalCode(AnsiString city, AnsiString town) {
    TStringList fields;
    AnsiString field;
    AnsiString result;
    for (int i = 0; i < PrefRecords.Count(); ++i) {
        fields.SetCommaText(PrefRecords.Strings(i));
        WideToAnsiInto(fields.Strings(kRecordCity), field);
        if (field != city) {
            continue;
        }
        WideToAnsiInto(fields.Strings(kRecordTown), field);
        if (field == town) {
            result = WideToAnsi(fields.Strings(kRecordCode));
            break;
        }
    }
    return result.empty() ? NoResult() : result;
}

AnsiString SearchProgram::GetAddresses(AnsiString code) {
    TStringList indexFields;
    RecordFields recordFields;
    AnsiString result;
    AnsiString officeLines;
    bool hitWritten = false;
    try {
        AnsiString prefecture;
        for (int i = 0; i < PrefIndex.Count(); ++i) {
            indexFields.SetCommaText(PrefIndex.Strings(i));
            if (CompareAnsi(code, WideToAnsi(indexFields.Strings(kIndexLowest))) < 0 ||
                CompareAnsi(code, WideToAnsi(indexFields.Strings(kIndexHighest))) > 0) {
                continue;
            }
            WideToAnsiInto(indexFields.Strings(kIndexPrefecture), prefecture);
            PrefRecords.LoadFromFile(PrefectureFile<EFOpenError>(AppDir, prefecture));
            ForEachRecord(PrefRecords, recordFields, [&](RecordFields& record) {
                if (record.Field(kRecordCode) != code) {
                    return;
                }
                // Both fields are read before anything is written, so a record
                // too short to read leaves no half address behind.
                const std::string_view city = record.Field(kRecordCity);
                const std::string_view town = record.Field(kRecordTown);
                if (hitWritten) {
                    result += "\r\n";
                }
                hitWritten = true;
                result += prefecture;
                result += city;
                result += town;
            });
        }
        officeLines = Offices.Lines(code);
    } catch (const Exception& e) {
        ShowFatalError(e, OwnerHandle);
    }
    return CodeAnswer(result, officeLines);
}

const AnsiString& NoResult() {
    static const AnsiString text = Ansi(u"該当なし！");
    return text;
}

AnsiString RewriteHits(const AnsiString& hits) {
    static const AnsiString unregistered = Ansi(kUnregistered);
    static const AnsiString unknownTown = Ansi(kUnknownTown);
    static const AnsiString nextBuildingsExcepted = Ansi(kNextBuildingsExcepted);
    AnsiString result;
    if (RoundTripsUnchanged(hits)) {
        // The same replacements as on the decoded text, made on the bytes.
        result = hits;
        ReplaceAllAnsi(result, unregistered, unknownTown);
        ReplaceAllAnsi(result, nextBuildingsExcepted, "");
    } else {
        std::u16string text = AnsiToWide(hits);
        ReplaceAll(text, kUnregistered, kUnknownTown);
        ReplaceAll(text, kNextBuildingsExcepted, u"");
        result = WideToAnsi(text);
    }
    return result;
}

std::u16string PrefectureFileToRead(const AnsiString& appDir, const AnsiString& prefecture) {
    return PrefectureFile<EFOpenError>(appDir, prefecture);
}
