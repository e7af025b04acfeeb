#include "CacheRecords.h"

void RecordFields::FromAnsi(std::string_view record) {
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
    AnsiString& encoded = encoded_[static_cast<std::size_t>(index)];
    WideToAnsiInto(AnsiToWide(bytes), encoded);
    return encoded;
}
