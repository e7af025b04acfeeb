#include "CodeIndex.h"

#include "platform/Exceptions.h"

namespace {

// Columns of an index line and of a cache record.
constexpr int kIndexLowest = 0;
constexpr int kIndexHighest = 1;
constexpr int kIndexPrefecture = 2;
constexpr int kRecordCode = 0;
constexpr int kRecordCity = 1;
constexpr int kRecordTown = 2;

}  // namespace

const AnsiString& CodeIndex::Line::Field(int index) const {
    if (static_cast<std::size_t>(index) >= ansi.size()) {
        fields.Strings(index);  // raises the list's own failure, as the lookup meets it
    }
    return ansi[static_cast<std::size_t>(index)];
}

CodeIndex::CodeIndex(const SearchProgram& store) {
    lines_.resize(static_cast<std::size_t>(store.PrefIndex.Count()));
    for (int i = 0; i < store.PrefIndex.Count(); ++i) {
        Line& line = lines_[static_cast<std::size_t>(i)];
        line.fields.SetCommaText(store.PrefIndex.Strings(i));
        for (int k = 0; k <= kIndexPrefecture && k < line.fields.Count(); ++k) {
            line.ansi.push_back(WideToAnsi(line.fields.Strings(k)));
        }
        if (line.fields.Count() > kIndexPrefecture) {
            line.file = &FileOf(store.AppDir, line.ansi[kIndexPrefecture]);
        }
    }
}

const CodeIndex::File& CodeIndex::FileOf(const AnsiString& appDir, const AnsiString& prefecture) {
    auto [entry, added] = files_.try_emplace(prefecture);
    File& file = entry->second;
    if (!added) {
        return file;
    }
    TStringList records;
    TStringList fields;
    try {
        records.LoadFromFile(PrefectureFileToRead(appDir, prefecture));
        for (int r = 0; r < records.Count(); ++r) {
            fields.SetCommaText(records.Strings(r));
            Hit& hit = file.hits[WideToAnsi(fields.Strings(kRecordCode))].emplace_back();
            try {
                hit.cityAndTown = WideToAnsi(fields.Strings(kRecordCity));
                hit.cityAndTown += WideToAnsi(fields.Strings(kRecordTown));
            } catch (const Exception&) {
                hit.failure = std::current_exception();  // only the record's own code reads on
            }
        }
    } catch (const Exception&) {
        // A file that cannot be read, or a record without even a code, stops
        // every lookup that reaches it.
        file.failure = std::current_exception();
    }
    return file;
}

AnsiString CodeIndex::Addresses(const AnsiString& code) const {
    AnsiString hits;
    bool hitWritten = false;
    for (const Line& line : lines_) {
        if (CompareAnsi(code, line.Field(kIndexLowest)) < 0 ||
            CompareAnsi(code, line.Field(kIndexHighest)) > 0) {
            continue;
        }
        const AnsiString& prefecture = line.Field(kIndexPrefecture);
        if (line.file->failure) {
            std::rethrow_exception(line.file->failure);
        }
        const auto found = line.file->hits.find(code);
        if (found == line.file->hits.end()) {
            continue;
        }
        for (const Hit& hit : found->second) {
            if (hit.failure) {
                std::rethrow_exception(hit.failure);
            }
            if (hitWritten) {
                hits += "\r\n";
            }
            hitWritten = true;
            hits += prefecture;
            hits += hit.cityAndTown;
        }
    }
    return FinishAddresses(hits);
}
