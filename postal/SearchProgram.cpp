#include "SearchProgram.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "platform/Exceptions.h"
#include "postal/CacheRecords.h"

namespace {

// Columns of the national list that the store uses.
constexpr int kListCode = 2;
constexpr int kListPrefecture = 6;
constexpr int kListCity = 7;
constexpr int kListTown = 8;
constexpr int kListFieldsUsed = kListTown + 1;

// Characters a line of the national list may have. Japan Post's longest have
// a few hundred; a longer line is refused before it is held whole, so that a
// file of junk without line breaks costs no more memory than a list.
#ifndef NUPIKA_LONGEST_LIST_LINE
#define NUPIKA_LONGEST_LIST_LINE 16384
#endif
constexpr std::size_t kLongestListLine = NUPIKA_LONGEST_LIST_LINE;

[[noreturn]] void ThrowLineTooLong() {
    throw EStringListError(u"行が長すぎます（" + Utf8ToWide(std::to_string(kLongestListLine)) +
                           u" 文字を超えています）。全国一括データが正しいか確かめてください");
}

// A failure of the list's line `number` (from 1), named so for the user.
EStringListError OnListLine(int number, const EStringListError& failure) {
    return EStringListError(u"KEN_ALL.CSV の " + Utf8ToWide(std::to_string(number)) + u" 行目：" +
                            failure.Message());
}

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

// Where the program's folder is not known, no path of ours can be formed:
// anything built on the empty folder would land in the file system's root.
template <class Failure>
void RequireAppDir(const std::string& appPath, std::u16string_view what) {
    if (appPath.empty()) {
        throw Failure(u"このプログラムのフォルダーがわからないため、" + std::u16string(what) +
                      u"を使えません。プログラムをフォルダー名を含むパスで起動してください");
    }
}

// A prefecture name becomes one file name inside the cache folder and nothing
// else: a name that would point elsewhere is refused as the file layer's own
// failure for the operation (Failure), so it ends like an unreadable file. The
// name from the list reaches the file system as UTF-8; the folder as it is.
template <class Failure>
std::string PrefectureFile(const std::string& appPath, const AnsiString& name) {
    RequireAppDir<Failure>(appPath, u"data/prefectures");
    const std::u16string wideName = AnsiToWide(name);
    if (wideName == u"." || wideName == u".." ||
        wideName.find_first_of(u"/\0", 0, 2) != std::u16string::npos) {
        throw Failure(u"都道府県名「" + wideName +
                      u"」はファイル名にできません。全国一括データが正しいか確かめてください");
    }
    return appPath + "/data/prefectures/" + WideToUtf8(wideName) + ".dat";
}

// What the cache is built from: the list's lines, as a copy sharing the cache
// compares them. Lists that differ only in their line ends give the same cache,
// and the same stamp. Lines are taken as bytes from a list still in its file,
// else as its decoded items.
class ListStamp {
  public:
    void AddAnsi(std::string_view line) {
        Add(std::hash<std::string_view>{}(line), line.size());
        decoded_ = false;
    }
    void AddWide(std::u16string_view item) {
        Add(std::hash<std::u16string_view>{}(item), item.size());
    }
    std::string Text() const {
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash_));
        return std::string(decoded_ ? "KEN_ALL.CSV utf16 " : "KEN_ALL.CSV cp932 ") +
               std::to_string(lines_) + " " + std::to_string(units_) + " " + hex + "\n";
    }

    // The stamp of a whole list, by a walk of its own.
    static std::string Of(const TStringList& list) {
        ListStamp stamp;
        const bool walked =
            list.ForEachAnsiLine([&](std::string_view line) { stamp.AddAnsi(line); });
        for (int i = 0; !walked && i < list.Count(); ++i) {
            stamp.AddWide(list.Strings(i));
        }
        return stamp.Text();
    }

  private:
    void Add(std::size_t lineHash, std::size_t units) {
        hash_ = (hash_ ^ lineHash) * 0x100000001b3u;
        ++lines_;
        units_ += units;
    }

    std::uint64_t hash_ = 0xcbf29ce484222325u;
    std::uint64_t lines_ = 0;
    std::uint64_t units_ = 0;
    bool decoded_ = true;
};

// Stores still alive, for the process's exit: a program that ends through
// exit() (Qt's, when the display goes) destroys none of them.
// Never destroyed, so that it outlives every exit handler, whenever registered.
std::set<SearchProgram*>& LivingStores() {
    static auto* const stores = new std::set<SearchProgram*>;
    return *stores;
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

void EndLivingStores() noexcept {
    for (SearchProgram* store : LivingStores()) {
        store->EndCache();
    }
}

SearchProgram::SearchProgram(WindowHandle ownerHandle)
    : OwnerHandle(ownerHandle), appPath_(ExtractFileDir(Application->ExeName())) {
    AppDir = WideToAnsi(Utf8ToWide(appPath_));
    static const bool endsAtExit = std::atexit(EndLivingStores) == 0;
    (void)endsAtExit;
    LivingStores().insert(this);
    try {
        RequireAppDir<EFOpenError>(appPath_, u"data/KEN_ALL.CSV");
        AllRecords.LoadFromFile(appPath_ + "/data/KEN_ALL.CSV", Unmarked::Utf8OrAnsi);
        Offices.Load(appPath_);
    } catch (const Exception& e) {
        ShowFatalError(e, 0);
    }
}

SearchProgram::~SearchProgram() {
    LivingStores().erase(this);
    EndCache();
}

void SearchProgram::EndCache() noexcept {
    // Without a folder of our own there is nothing to remove.
    if (std::exchange(ended_, true) || appPath_.empty()) {
        return;
    }
    // The cache is shared by every copy running on this list: the last one to
    // end removes it.
    const std::u16string left = cache_.End(appPath_ + "/data");
    if (!left.empty() && cacheLeft_) {
        cacheLeft_(left);
    }
}

AnsiString SearchProgram::BuildPrefectureFiles() {
    ListLineFields fields;
    AnsiString lowest;
    AnsiString highest;
    AnsiString current;
    AnsiString names;
    auto addIndexLine = [&] { PrefIndex.Add(AnsiToWide(lowest + "," + highest + "," + current)); };
    ListStamp stamp;
    bool building = false;
    try {
        RequireAppDir<EFCreateError>(appPath_, u"data/prefectures");
        // The cache folder's creation fails visibly only at the first save,
        // which then names the step that failed and its own reason. Nothing is
        // written into the cache before it is ours to write.
        std::exception_ptr unclaimed;
        try {
            // Alone with the cache, we stamp it with our list once it is
            // built, from the walk below; a copy that would share it needs the
            // stamp of its list now, from a walk of its own.
            building =
                cache_.Take(appPath_ + "/data", [this] { return ListStamp::Of(AllRecords); });
        } catch (const EFCreateError&) {
            unclaimed = std::current_exception();
        }
        const auto save = [&] {
            if (unclaimed) {
                std::rethrow_exception(unclaimed);
            }
            PrefRecords.SaveToFile(PrefectureFile<EFCreateError>(appPath_, current));
        };
        bool firstLine = true;
        auto splitLine = [&] {
            const std::string_view prefecture = fields.Field(kListPrefecture);
            if (prefecture != current) {
                if (!firstLine) {
                    save();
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
        int line = 0;
        try {
            const bool walked = AllRecords.ForEachAnsiLine(
                [&](std::string_view bytes) {
                    ++line;
                    stamp.AddAnsi(bytes);
                    fields.FromAnsi(bytes);
                    splitLine();
                },
                kLongestListLine,
                [&] {
                    ++line;
                    ThrowLineTooLong();
                });
            for (int i = 0; !walked && i < AllRecords.Count(); ++i) {
                line = i + 1;
                const std::u16string& item = AllRecords.Strings(i);
                if (item.size() > kLongestListLine) {
                    ThrowLineTooLong();
                }
                stamp.AddWide(item);
                fields.FromWide(item);
                splitLine();
            }
        } catch (const EStringListError& e) {
            throw OnListLine(line, e);
        }
        save();
        if (building) {
            cache_.Settle(stamp.Text());
        }
    } catch (const Exception& e) {
        // Other copies may wait for our stamp: they are not kept waiting
        // behind the box.
        cache_.Abandon();
        ShowFatalError(e, 0);
    }
    addIndexLine();
    return names;
}

AnsiString SearchProgram::GetCities(AnsiString prefecture) {
    try {
        PrefRecords.LoadFromFile(PrefectureFile<EFOpenError>(appPath_, prefecture));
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
            PrefRecords.LoadFromFile(PrefectureFile<EFOpenError>(appPath_, prefecture));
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

std::string PrefectureFileToRead(const std::string& appPath, const AnsiString& prefecture) {
    return PrefectureFile<EFOpenError>(appPath, prefecture);
}
