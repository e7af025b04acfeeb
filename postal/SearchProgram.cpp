#include "SearchProgram.h"

#include <linux/limits.h>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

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
                recordAsBytes_ = true;
                return;
            }
            FromWide(AnsiToWide(line_));
        }
        recordAsBytes_ = false;
        std::u16string wideTown = wide_.Strings(kListTown);
        ReplaceAll(wideTown, kUnlisted, kUnregistered);
        wideRecord_ = wide_.Strings(kListCode);
        wideRecord_ += u',';
        wideRecord_ += wide_.Strings(kListCity);
        wideRecord_ += u',';
        wideRecord_ += wideTown;
        records.Add(wideRecord_);
    }

    // The last record added, as its prefecture file holds it: a record kept
    // as text is saved in its code page 932 form.
    std::string_view SavedRecord() {
        if (!recordAsBytes_) {
            WideToAnsiInto(wideRecord_, record_);
        }
        return record_;
    }

  private:
    std::string_view line_;
    AnsiFieldList ansi_;
    TStringList wide_;
    bool ownBytes_ = false;
    bool recordAsBytes_ = false;
    AnsiString record_;
    std::u16string wideRecord_;
};

// The split's walk of the list: each line is cut into `fields` and handed to
// `take`. A list still in its file is walked line by line as bytes; one that
// was decoded already (or came with a byte-order mark) item by item. A failure
// names the list's line.
template <class Take>
void WalkList(const TStringList& list, ListLineFields& fields, ListStamp* stamp, Take take) {
    int line = 0;
    try {
        const bool walked = list.ForEachAnsiLine(
            [&](std::string_view bytes) {
                ++line;
                if (stamp != nullptr) {
                    stamp->AddAnsi(bytes);
                }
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
            if (stamp != nullptr) {
                stamp->AddWide(item);
            }
            fields.FromWide(item);
            take();
        }
    } catch (const EStringListError& e) {
        throw OnListLine(line, e);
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

bool IsDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The longest file name the split can save; a longer one fails there.
constexpr std::size_t kLongestFileName = NAME_MAX;
constexpr std::size_t kLongestPath = PATH_MAX;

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
    if (std::exchange(ended_, true) || appPath_.empty() || (touchOnlyWhenSplit_ && !split_)) {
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
    split_ = true;
    ListLineFields fields;
    PrefectureRuns runs;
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
            PrefRecords.SaveToFile(PrefectureFileToWrite(appPath_, runs.Current()));
        };
        WalkList(AllRecords, fields, &stamp, [&] {
            runs.Take(fields, [&] {
                save();
                PrefRecords.Clear();
                PrefIndex.Add(runs.IndexLine());
            });
            fields.AddRecord(PrefRecords);
        });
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
    PrefIndex.Add(runs.IndexLine());
    return runs.Names();
}

SearchProgram::StraightAnswers SearchProgram::GetAddressesStraight(
    const std::vector<AnsiString>& codes) {
    StraightAnswers answers;
    // Each cache file the split would write, by its path: the records of the
    // last run saved there that carry an asked code, by code, in file order.
    using FileHits = std::map<AnsiString, std::vector<AnsiString>, std::less<>>;
    std::map<std::string, FileHits> files;
    const std::set<AnsiString, std::less<>> asked(codes.begin(), codes.end());
    TStringList index;
    // Where the split would fail to save, or the lookup would read a file
    // that no run saved, the store's own way gives the answer.
    bool odd = false;
    PrefectureRuns runs;
    try {
        if (appPath_.empty()) {
            return answers;
        }
        ListLineFields fields;
        TStringList record;
        RecordFields recordFields;
        FileHits runHits;
        const auto save = [&] {
            const AnsiString& name = runs.Current();
            std::string path;
            try {
                path = PrefectureFileToWrite(appPath_, name);
            } catch (const EFCreateError&) {
                odd = true;
            }
            if (WideToUtf8(AnsiToWide(name)).size() + 4 > kLongestFileName ||
                path.size() >= kLongestPath) {
                odd = true;
            }
            files[path] = std::move(runHits);
            runHits.clear();
        };
        WalkList(AllRecords, fields, nullptr, [&] {
            runs.Take(fields, [&] {
                save();
                index.Add(runs.IndexLine());
            });
            // A code of digits alone starts its record, and is its record's
            // code: a record of no asked code need not be made.
            const std::string_view listCode = fields.Field(kListCode);
            if (fields.HasRecord() && IsDigits(listCode) && asked.find(listCode) == asked.end()) {
                return;
            }
            record.Clear();
            fields.AddRecord(record);
            const std::string_view saved = fields.SavedRecord();
            recordFields.FromAnsi(saved);
            const std::string_view code = recordFields.Field(kRecordCode);
            if (asked.find(code) != asked.end()) {
                runHits[AnsiString(code)].emplace_back(saved);
            }
        });
        save();
        index.Add(runs.IndexLine());
    } catch (const Exception& e) {
        // The split would have failed at the odd file's save already.
        if (odd) {
            return answers;
        }
        answers.prefectures = runs.Names();
        ShowFatalError(e, 0);
        answers.answered = true;
        return answers;
    }
    if (odd) {
        return answers;
    }
    answers.prefectures = runs.Names();
    RecordFields recordFields;
    for (const AnsiString& code : codes) {
        Hits hits;
        AnsiString officeLines;
        std::exception_ptr failure;
        try {
            ForEachLineHolding(index, code, [&](const AnsiString& prefecture) {
                const auto file = files.find(PrefectureFileToRead(appPath_, prefecture));
                if (file == files.end()) {
                    odd = true;
                    throw EFOpenError(u"");
                }
                const auto found = file->second.find(code);
                if (found == file->second.end()) {
                    return;
                }
                for (const AnsiString& saved : found->second) {
                    recordFields.FromAnsi(saved);
                    hits.Take(recordFields, code, prefecture);
                }
            });
            officeLines = Offices.Lines(code);
        } catch (const Exception&) {
            if (odd) {
                return answers;
            }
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
        PrefRecords.LoadFromFile(PrefectureFileToRead(appPath_, prefecture));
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
    RecordFields recordFields;
    Hits hits;
    AnsiString officeLines;
    try {
        ForEachLineHolding(PrefIndex, code, [&](const AnsiString& prefecture) {
            PrefRecords.LoadFromFile(PrefectureFileToRead(appPath_, prefecture));
            ForEachRecord(PrefRecords, recordFields,
                          [&](RecordFields& record) { hits.Take(record, code, prefecture); });
        });
        officeLines = Offices.Lines(code);
    } catch (const Exception& e) {
        ShowFatalError(e, OwnerHandle);
    }
    return CodeAnswer(hits.Text(), officeLines);
}

const AnsiString& NoResult() {
    static const AnsiString text = Ansi(u"該当なし！");
    return text;
}
