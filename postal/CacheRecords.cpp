/*
 * Names the cache file of each prefecture, rewrites hit text, keeps saved record lists in memory,
 * and cuts records into fields. KeptFiles appends each saved list to a shared arena and keeps
 * views into it. A superseded arena stays alive as long as any entry or loaded list holds it.
 * RecordFields splits a byte record only as far as a field is asked for.
 */
#include "CacheRecords.h"

#include <algorithm>
#include <cerrno>

#include "platform/Exceptions.h"
#include "platform/PosixFile.h"

namespace {

// A prefecture name becomes one file name inside the cache folder and nothing
// else: a name that would point elsewhere is refused as Failure. The name from
// the list reaches the file system as UTF-8; the folder as it is.
template <class Failure>
std::string PrefectureFile(const std::string& appPath, const AnsiString& name) {
    RequireAppDir<Failure>(appPath, u"data/prefectures");
    const std::u16string wideName = AnsiToWide(name);
    // The explicit count 2 puts the NUL character in the set; the literal alone would stop at it.
    if (wideName == u"." || wideName == u".." ||
        wideName.find_first_of(u"/\0", 0, 2) != std::u16string::npos) {
        throw Failure(u"都道府県名「" + wideName +
                      u"」はファイル名にできません。全国一括データが正しいか確かめてください");
    }
    return appPath + "/data/prefectures/" + WideToUtf8(wideName) + ".dat";
}

}  // namespace

void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to) {
    // The search resumes after the inserted text, so a `to` that contains `from` is not replaced
    // again.
    for (std::size_t pos = text.find(from); pos != std::u16string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
}

AnsiString RewriteHits(const AnsiString& hits) {
    static const AnsiString unregistered = Ansi(kUnregistered);
    static const AnsiString unknownTown = Ansi(kUnknownTown);
    static const AnsiString nextBuildingsExcepted = Ansi(kNextBuildingsExcepted);
    AnsiString result;
    // When the bytes decode and encode back unchanged, the replacement is made on the bytes and no
    // conversion is needed.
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

std::string PrefectureFileToWrite(const std::string& appPath, const AnsiString& prefecture) {
    return PrefectureFile<EFCreateError>(appPath, prefecture);
}

void KeptFiles::Reserve(std::size_t bytes) {
    // Entries keep the older arena alive through their own shared pointers.
    arena_ = std::make_shared<Arena>();
    arena_->bytes.reserve(bytes);
}

void KeptFiles::Save(const std::string& path, const TStringList& records) {
    if (NameTooLong(path)) {
        ThrowSaveFailure(path, ENAMETOOLONG);
    }
    const std::string_view bytes = records.SaveToBytes(encoded_);
    // Capacity is reserved ahead, so `+=` never reallocates and earlier views stay valid. A
    // 100-byte save into no arena reserves 4 MiB; a 6 MiB save gets 6 MiB.
    if (!arena_ || arena_->bytes.capacity() - arena_->bytes.size() < bytes.size()) {
        Reserve(std::max(bytes.size(), std::size_t{4} << 20));
    }
    const std::size_t start = arena_->bytes.size();
    arena_->bytes += bytes;
    // Saving the same path again replaces its entry.
    files_[path] = {arena_, std::string_view(arena_->bytes).substr(start, bytes.size())};
}

void KeptFiles::Load(const std::string& path, TStringList& into) const {
    const auto file = files_.find(path);
    if (file == files_.end()) {
        // An unknown path fails as a missing file, or as a too-long name when it is one.
        ThrowLoadFailure(path, NameTooLong(path) ? ENAMETOOLONG : ENOENT);
    }
    into.LoadFromBytes(file->second.arena, file->second.bytes);
}

std::size_t KeptFiles::Size(const std::string& path) const {
    const auto file = files_.find(path);
    return file == files_.end() ? 0 : file->second.bytes.size();
}

void RecordFields::FromAnsi(std::string_view record) {
    // Only a view is kept: the record must outlive the fields read from it.
    record_ = record;
    cut_ = 0;
    fromWide_ = false;
}

void RecordFields::FromWide(std::u16string_view record) {
    wide_.SetCommaText(record, kFields);
    fields_.AssignEncoded(wide_);
    fromWide_ = true;
}

std::string_view RecordFields::Field(int index) {
    if (!fromWide_ && index >= cut_) {
        // The first fields of a split that stops early are those of the whole split.
        cut_ = index == kRecordCode ? 1 : kFields;
        fields_.SetCommaText(record_, cut_);
    }
    const std::string_view bytes = fields_.Strings(index);
    if (fromWide_ || RoundTripsUnchanged(bytes)) {
        return bytes;
    }
    // Each index has its own buffer, so a returned view stays valid until the same index is asked
    // for again.
    AnsiString& encoded = encoded_[static_cast<std::size_t>(index)];
    WideToAnsiInto(AnsiToWide(bytes), encoded);
    return encoded;
}
