#include "CodeIndex.h"

#include <algorithm>
#include <set>

#include "platform/Exceptions.h"
#include "postal/CacheRecords.h"

const AnsiString& CodeIndex::Line::Field(int index) const {
    if (static_cast<std::size_t>(index) >= ansi.size()) {
        fields.Strings(index);  // raises the list's own failure, as the lookup meets it
    }
    return ansi[static_cast<std::size_t>(index)];
}

CodeIndex::CodeIndex(const SearchProgram& store) : offices_(store.Offices) {
    lines_.resize(static_cast<std::size_t>(store.PrefIndex.Count()));
    std::set<AnsiString> prefectures;
    for (int i = 0; i < store.PrefIndex.Count(); ++i) {
        Line& line = lines_[static_cast<std::size_t>(i)];
        line.fields.SetCommaText(store.PrefIndex.Strings(i));
        for (int k = 0; k <= kIndexPrefecture && k < line.fields.Count(); ++k) {
            line.ansi.push_back(WideToAnsi(line.fields.Strings(k)));
        }
        if (line.fields.Count() > kIndexPrefecture) {
            prefectures.insert(line.ansi[kIndexPrefecture]);
        }
    }
    Reserve(store, prefectures);
    for (Line& line : lines_) {
        if (line.fields.Count() > kIndexPrefecture) {
            line.file = &FileOf(store, line.ansi[kIndexPrefecture]);
        }
    }
    heads_.reserve(hits_.size());
    for (const Hit& hit : hits_) {
        heads_.push_back(hit.head);
    }
    SortOutRanges();
}

CodeIndex::~CodeIndex() = default;

// The kept texts are shorter than the files they come from, and a record
// takes four bytes at the least (",,\r\n"): room for all of them at once
// spares copying them again and again as they grow.
void CodeIndex::Reserve(const SearchProgram& store, const std::set<AnsiString>& prefectures) {
    std::uintmax_t total = 0;
    for (const AnsiString& prefecture : prefectures) {
        total += store.PrefectureFileSize(prefecture);
    }
    text_.reserve(static_cast<std::size_t>(total));
    hits_.reserve(static_cast<std::size_t>(total / 4));
}

void CodeIndex::SortOutRanges() {
    for (const Line& line : lines_) {
        if (line.file == nullptr) {
            bounds_.clear();
            return;
        }
        for (const int bound : {kIndexLowest, kIndexHighest}) {
            const AnsiString& text = line.ansi[static_cast<std::size_t>(bound)];
            bounds_.push_back({Head(text), text});
        }
    }
    std::sort(bounds_.begin(), bounds_.end(), Before);
    bounds_.erase(std::unique(bounds_.begin(), bounds_.end(),
                              [](const Code& a, const Code& b) { return a.text == b.text; }),
                  bounds_.end());
    holding_.resize(2 * bounds_.size() + 1);
    for (std::size_t k = 0; k < bounds_.size(); ++k) {
        const std::string_view bound = bounds_[k].text;
        for (const Line& line : lines_) {
            const bool fromHere = CompareAnsi(line.ansi[kIndexLowest], bound) <= 0;
            const AnsiString& highest = line.ansi[kIndexHighest];
            if (fromHere && CompareAnsi(bound, highest) <= 0) {
                holding_[2 * k + 1].push_back(&line);
            }
            // A code between this bound and the next one passes a lowest code
            // only at or below this bound, and a highest only at or above the next.
            if (fromHere && k + 1 < bounds_.size() &&
                CompareAnsi(bounds_[k + 1].text, highest) <= 0) {
                holding_[2 * k + 2].push_back(&line);
            }
        }
    }
}

const std::vector<const CodeIndex::Line*>& CodeIndex::LinesHolding(const Code& code) const {
    const auto bound = std::lower_bound(bounds_.begin(), bounds_.end(), code, Before);
    const auto k = static_cast<std::size_t>(bound - bounds_.begin());
    if (bound != bounds_.end() && bound->text == code.text) {
        return holding_[2 * k + 1];
    }
    return holding_[2 * k];  // between bound k - 1 and bound k
}

std::uint64_t CodeIndex::Head(std::string_view code) {
    return CodeHead(code);
}

bool CodeIndex::Before(const Code& a, const Code& b) {
    // Heads that differ differ at a byte that decides, or where the shorter
    // code ended (read as 0 there) against a byte above 0. Equal heads leave
    // the whole codes to decide.
    return a.head != b.head ? a.head < b.head : CompareAnsi(a.text, b.text) < 0;
}

CodeIndex::Span CodeIndex::Keep(std::string_view text) {
    const Span span{static_cast<std::uint32_t>(text_.size()),
                    static_cast<std::uint32_t>(text.size())};
    text_ += text;
    return span;
}

std::string_view CodeIndex::Text(Span span) const {
    return std::string_view(text_).substr(span.start, span.length);
}

const CodeIndex::File& CodeIndex::FileOf(const SearchProgram& store, const AnsiString& prefecture) {
    auto [entry, added] = files_.try_emplace(prefecture);
    File& file = entry->second;
    if (!added) {
        return file;
    }
    TStringList records;
    RecordFields fields;
    AnsiString cityAndTown;
    file.first = hits_.size();
    try {
        store.LoadPrefectureFile(prefecture, records);
        ForEachRecord(records, fields, [&](RecordFields& record) {
            Hit& hit = hits_.emplace_back();
            const std::string_view code = record.Field(kRecordCode);
            hit.head = Head(code);
            hit.code = Keep(code);
            try {
                cityAndTown = record.Field(kRecordCity);
                cityAndTown += record.Field(kRecordTown);
                hit.cityAndTown = Keep(cityAndTown);
            } catch (const Exception&) {
                // Only a lookup of this record's own code reads on to it.
                hit.failure = static_cast<int>(failures_.size());
                failures_.push_back(std::current_exception());
            }
        });
    } catch (const Exception&) {
        // A file that cannot be read, or a record without even a code, stops
        // every lookup that reaches it.
        file.failure = std::current_exception();
    }
    file.last = hits_.size();
    // Stable: the hits of one code stay in file order.
    std::stable_sort(hits_.begin() + static_cast<std::ptrdiff_t>(file.first), hits_.end(),
                     [this](const Hit& a, const Hit& b) { return Before(Key(a), Key(b)); });
    return file;
}

AnsiString CodeIndex::Addresses(const AnsiString& code) const {
    const Code wanted{Head(code), code};
    AnsiString hits;
    bool hitWritten = false;
    auto addHitsOf = [&](const Line& line) {
        const AnsiString& prefecture = line.Field(kIndexPrefecture);
        if (line.file->failure) {
            std::rethrow_exception(line.file->failure);
        }
        // The codes with the code's head, among them the code's own records.
        const auto [first, last] = std::equal_range(
            heads_.begin() + static_cast<std::ptrdiff_t>(line.file->first),
            heads_.begin() + static_cast<std::ptrdiff_t>(line.file->last), wanted.head);
        for (auto at = first; at != last; ++at) {
            const Hit* hit = &hits_[static_cast<std::size_t>(at - heads_.begin())];
            // A head holds the whole of a code of up to eight bytes.
            if (hit->code.length != code.size() || (code.size() > 8 && Text(hit->code) != code)) {
                continue;
            }
            if (hit->failure >= 0) {
                std::rethrow_exception(failures_[static_cast<std::size_t>(hit->failure)]);
            }
            if (hitWritten) {
                hits += "\r\n";
            }
            hitWritten = true;
            hits += prefecture;
            hits += Text(hit->cityAndTown);
        }
    };
    if (bounds_.empty()) {
        // Every line tested in turn, as the lookup does, so that a line too
        // short and a file that cannot be read fail in the lookup's order.
        for (const Line& line : lines_) {
            if (CompareAnsi(code, line.Field(kIndexLowest)) >= 0 &&
                CompareAnsi(code, line.Field(kIndexHighest)) <= 0) {
                addHitsOf(line);
            }
        }
    } else {
        for (const Line* line : LinesHolding(wanted)) {
            addHitsOf(*line);
        }
    }
    return CodeAnswer(hits, offices_.Lines(code));
}
