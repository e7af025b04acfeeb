#include "SearchProgram.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/Exceptions.h"
#include "postal/CacheRecords.h"
#include "postal/ListLines.h"

namespace {

// Columns of the national list that the store uses.
constexpr int kListCode = 2;
constexpr int kListPrefecture = 6;
constexpr int kListCity = 7;
constexpr int kListTown = 8;
constexpr int kListFieldsUsed = kListTown + 1;

[[noreturn]] void ThrowLineTooLong() {
    throw EStringListError(LineTooLongMessage());
}

// Owners still alive, for the process's exit: a program that ends through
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
    // Whether the line has every field that its record takes.
    bool HasRecord() const { return ansi_.Count() > kListTown; }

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

// The walk of the list: each line is cut into `fields` and handed to `take`.
// A list still in its file is walked line by line as bytes; one that was
// decoded already (or came with a byte-order mark) item by item. A failure
// names the list's line; a line too long to be a list's is one.
template <class Take>
void WalkList(const TStringList& list, ListLineFields& fields, Take take) {
    int line = 0;
    try {
        const bool walked = list.ForEachAnsiLine(
            [&](std::string_view bytes) {
                ++line;
                fields.FromAnsi(bytes);
                take();
            },
            kLongestListLine,
            [&] {
                ++line;
                ThrowLineTooLong();
            });
        for (int i = 0; !walked && i < list.Count(); ++i) {
            line = i + 1;
            const std::u16string& item = list.Strings(i);
            if (item.size() > kLongestListLine) {
                ThrowLineTooLong();
            }
            fields.FromWide(item);
            take();
        }
    } catch (const EStringListError& e) {
        throw OnListLine(static_cast<std::size_t>(line), e.Message());
    }
}

// The prefectures' runs as the split meets them, line after line: a run is
// the lines of one prefecture in a row, with the lowest and highest of their
// codes (compared as the lookup compares them).
class PrefectureRuns {
  public:
    // Takes the line in `fields`; calls `runEnded` first when the line starts
    // a new run after another.
    template <class RunEnded>
    void Take(const ListLineFields& fields, RunEnded runEnded) {
        const std::string_view prefecture = fields.Field(kListPrefecture);
        if (prefecture != current_) {
            if (!first_) {
                runEnded();
                lowest_.clear();
                highest_.clear();
            }
            current_ = prefecture;
            names_ += current_;
            names_ += '\n';
        }
        first_ = false;
        const std::string_view code = fields.Field(kListCode);
        if (lowest_.empty() && highest_.empty()) {
            lowest_ = code;
            highest_ = code;
        } else {
            if (CompareAnsi(lowest_, code) > 0) {
                lowest_ = code;
            }
            if (CompareAnsi(highest_, code) < 0) {
                highest_ = code;
            }
        }
    }

    // The prefecture of the run.
    const AnsiString& Current() const { return current_; }
    // The run's line of the store's index.
    std::u16string IndexLine() const {
        return AnsiToWide(lowest_ + "," + highest_ + "," + current_);
    }
    // The prefectures in list order, each followed by "\n".
    const AnsiString& Names() const { return names_; }

  private:
    AnsiString lowest_;
    AnsiString highest_;
    AnsiString current_;
    AnsiString names_;
    bool first_ = true;
};

// The split: one walk of the list into its prefectures' runs. Each line whose
// record `wanted(fields)` asks for adds it to `records`; at the end of each
// run, `save(prefecture, records)` puts the run's records where they go (a
// file of the cache, or memory) and the run's line goes to `index`. The last
// run's index line is the caller's, also after a failure, which ends the walk.
template <class Wanted, class Save>
void SplitList(const TStringList& list, PrefectureRuns& runs, TStringList& records,
               TStringList& index, Wanted wanted, Save save) {
    ListLineFields fields;
    WalkList(list, fields, [&] {
        runs.Take(fields, [&] {
            save(runs.Current(), records);
            records.Clear();
            index.Add(runs.IndexLine());
        });
        if (wanted(fields)) {
            fields.AddRecord(records);
        }
    });
    save(runs.Current(), records);
}

// The code lookup's walk of the index: calls `file(prefecture)` for each line
// whose range holds the code, in index order.
template <class File>
void ForEachLineHolding(const TStringList& index, const AnsiString& code, File file) {
    TStringList indexFields;
    AnsiString prefecture;
    for (int i = 0; i < index.Count(); ++i) {
        indexFields.SetCommaText(index.Strings(i));
        if (CompareAnsi(code, WideToAnsi(indexFields.Strings(kIndexLowest))) < 0 ||
            CompareAnsi(code, WideToAnsi(indexFields.Strings(kIndexHighest))) > 0) {
            continue;
        }
        WideToAnsiInto(indexFields.Strings(kIndexPrefecture), prefecture);
        file(prefecture);
    }
}

// The hits of the code lookup, joined by "\r\n".
class Hits {
  public:
    // Adds the record's address when it has the code.
    void Take(RecordFields& record, const AnsiString& code, const AnsiString& prefecture) {
        if (record.Field(kRecordCode) != code) {
            return;
        }
        // Both fields are read before anything is written, so a record too
        // short to read leaves no half address behind.
        const std::string_view city = record.Field(kRecordCity);
        const std::string_view town = record.Field(kRecordTown);
        if (written_) {
            text_ += "\r\n";
        }
        written_ = true;
        text_ += prefecture;
        text_ += city;
        text_ += town;
    }
    const AnsiString& Text() const { return text_; }

  private:
    AnsiString text_;
    bool written_ = false;
};

// The code lookup's hits: every record with the code in the files of the
// index lines whose ranges hold it, in index order, each file read into
// `records` by `load(path, records)`.
template <class Load>
void CollectHits(const TStringList& index, const std::string& appPath, const AnsiString& code,
                 TStringList& records, Load load, Hits& hits) {
    RecordFields recordFields;
    ForEachLineHolding(index, code, [&](const AnsiString& prefecture) {
        load(PrefectureFileToRead(appPath, prefecture), records);
        ForEachRecord(records, recordFields,
                      [&](RecordFields& record) { hits.Take(record, code, prefecture); });
    });
}

// The size of the list, as room for the cache kept in memory: a hint only,
// and never more than a list the load takes.
std::size_t ListSize(const std::string& appPath) {
    std::error_code unknown;
    const auto size = std::filesystem::file_size(appPath + "/data/KEN_ALL.CSV", unknown);
    return unknown ? 0
                   : static_cast<std::size_t>(std::min<std::uintmax_t>(size, kLargestLoadedFile));
}

bool IsDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void EndLivingStores() noexcept {
    for (SearchProgram* store : LivingStores()) {
        store->EndCache();
    }
}

SearchProgram::SearchProgram(WindowHandle ownerHandle)
    : OwnerHandle(ownerHandle), appPath_(ExtractFileDir(Application->ExeName())) {
    AppDir = WideToAnsi(Utf8ToWide(appPath_));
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
    if (std::exchange(ended_, true)) {
        return;
    }
    const std::u16string left = cache_.End();
    if (!left.empty() && cacheLeft_) {
        cacheLeft_(left);
    }
}

AnsiString SearchProgram::BuildPrefectureFiles() {
    PrefectureRuns runs;
    try {
        RequireAppDir<EFCreateError>(appPath_, u"data/prefectures");
        // The cache folder's creation fails visibly only at the first save,
        // which then names the step that failed and its own reason.
        std::exception_ptr unmade;
        try {
            inMemory_ = !cache_.Take(appPath_ + "/data");
        } catch (const EFCreateError&) {
            unmade = std::current_exception();
        }
        if (inMemory_) {
            kept_.Reserve(ListSize(appPath_));
        }
        if (cache_.Owns()) {
            // Only a store built whole is ended at exit, and only an owner
            // has anything to end.
            static const bool endsAtExit = std::atexit(EndLivingStores) == 0;
            (void)endsAtExit;
            LivingStores().insert(this);
        }
        SplitList(
            AllRecords, runs, PrefRecords, PrefIndex, [](const ListLineFields&) { return true; },
            [&](const AnsiString& prefecture, const TStringList& records) {
                if (unmade) {
                    std::rethrow_exception(unmade);
                }
                const std::string path = PrefectureFileToWrite(appPath_, prefecture);
                if (inMemory_) {
                    kept_.Save(path, records);
                } else {
                    records.SaveToFile(path);
                }
            });
    } catch (const Exception& e) {
        ShowFatalError(e, 0);
    }
    PrefIndex.Add(runs.IndexLine());
    return runs.Names();
}

void SearchProgram::LoadPrefectureFile(const AnsiString& prefecture, TStringList& records) const {
    LoadCacheFile(PrefectureFileToRead(appPath_, prefecture), records);
}

void SearchProgram::LoadCacheFile(const std::string& path, TStringList& into) const {
    if (inMemory_) {
        kept_.Load(path, into);
    } else {
        into.LoadFromFile(path);
    }
}

std::size_t SearchProgram::PrefectureFileSize(const AnsiString& prefecture) const {
    try {
        const std::string path = PrefectureFileToRead(appPath_, prefecture);
        if (inMemory_) {
            return kept_.Size(path);
        }
        std::error_code unknown;
        const auto size = std::filesystem::file_size(path, unknown);
        return unknown ? 0 : static_cast<std::size_t>(size);
    } catch (const Exception&) {
        return 0;  // a name that is no file of the cache
    }
}

SearchProgram::StraightAnswers SearchProgram::GetAddressesStraight(
    const std::vector<AnsiString>& codes) {
    StraightAnswers answers;
    if (appPath_.empty()) {
        return answers;
    }
    const std::set<AnsiString, std::less<>> asked(codes.begin(), codes.end());
    // The split's files as it would save them, with only the records that an
    // asked code can meet: a code of digits alone starts its record, and is
    // its record's code.
    KeptFiles files;
    TStringList records;
    TStringList index;
    PrefectureRuns runs;
    try {
        SplitList(
            AllRecords, runs, records, index,
            [&](const ListLineFields& fields) {
                const std::string_view code = fields.Field(kListCode);
                return !fields.HasRecord() || !IsDigits(code) || asked.find(code) != asked.end();
            },
            [&](const AnsiString& prefecture, const TStringList& run) {
                files.Save(PrefectureFileToWrite(appPath_, prefecture), run);
            });
    } catch (const Exception& e) {
        answers.prefectures = runs.Names();
        ShowFatalError(e, 0);
        answers.answered = true;
        return answers;
    }
    index.Add(runs.IndexLine());
    answers.prefectures = runs.Names();
    for (const AnsiString& code : codes) {
        Hits hits;
        AnsiString officeLines;
        std::exception_ptr failure;
        try {
            CollectHits(
                index, appPath_, code, records,
                [&](const std::string& path, TStringList& into) { files.Load(path, into); }, hits);
            officeLines = Offices.Lines(code);
        } catch (const Exception&) {
            failure = std::current_exception();
        }
        answers.addresses.push_back(CodeAnswer(hits.Text(), officeLines));
        answers.failures.push_back(failure);
    }
    answers.answered = true;
    return answers;
}

AnsiString SearchProgram::GetCities(AnsiString prefecture) {
    try {
        LoadPrefectureFile(prefecture, PrefRecords);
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
    Hits hits;
    AnsiString officeLines;
    try {
        CollectHits(
            PrefIndex, appPath_, code, PrefRecords,
            [this](const std::string& path, TStringList& into) { LoadCacheFile(path, into); },
            hits);
        officeLines = Offices.Lines(code);
    } catch (const Exception& e) {
        ShowFatalError(e, OwnerHandle);
    }
    return CodeAnswer(hits.Text(), officeLines);
}
