// The address finder and the address search on any written text: an answer
// or "not found", never a crash or a hang, whatever the bytes and their
// length. What comes before a record separator in the input is one more town
// area for the list (its name and note, as a hostile list may write them),
// after the sample list's own, and the rest is the written address.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "platform/AnsiString.h"
#include "platform/Exceptions.h"
#include "postal/AddressFinder.h"
#include "postal/AddressSearch.h"
#include "support/AddressSample.h"

namespace {

constexpr char kTownMark = '\x1e';

TStringList SampleList(std::string_view town) {
    std::string text;
    for (const std::string& line : testing_support::AddressSampleLines()) {
        text += line + "\r\n";
    }
    if (!town.empty()) {
        // The town area goes in quotes, with the quotes it holds doubled, as
        // the field split reads them.
        std::string field;
        for (const char c : town) {
            field += c;
            if (c == '"') {
                field += '"';
            }
        }
        text += testing_support::ReadListLine("9990001", "ｶﾅ", "ｶﾅ", "ｶﾅ", "北海道", "札幌市中央区",
                                              field) +
                "\r\n";
    }
    TStringList list;
    list.SetText(Utf8ToWide(text));
    return list;
}

// An answer holds together: a code exactly when something was found, the
// first candidate as the answer.
void CheckAnswer(const FindAnswer& answer) {
    if (answer.kind == FindKind::None) {
        FUZZ_CHECK(answer.code.empty() && answer.address.empty() && answer.candidates.empty());
        return;
    }
    FUZZ_CHECK(!answer.candidates.empty());
    FUZZ_CHECK(answer.code == answer.candidates.front().code);
    FUZZ_CHECK(answer.address == answer.candidates.front().address);
    for (const FoundAddress& candidate : answer.candidates) {
        FUZZ_CHECK(!candidate.code.empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const AddressFinder sampleFinder(SampleList({}));
    static const AddressSearch sampleSearch(SampleList({}));
    std::string_view written = fuzz_support::Bytes(data, size);
    CheckAnswer(sampleFinder.FindUtf8(written));
    const auto found = sampleSearch.SearchUtf8(written, 5);
    FUZZ_CHECK(found.rows.size() <= 5 && found.rows.size() <= found.total);

    const std::size_t mark = written.find(kTownMark);
    if (mark == std::string_view::npos) {
        return 0;
    }
    const std::string_view town = written.substr(0, mark);
    written.remove_prefix(mark + 1);
    try {
        const TStringList list = SampleList(town);
        const AddressFinder finder(list);
        CheckAnswer(finder.FindUtf8(written));
        CheckAnswer(finder.FindUtf8(town));
        const AddressSearch search(list);
        FUZZ_CHECK(search.SearchUtf8(written, 3).rows.size() <= 3);
    } catch (const EStringListError&) {
        // A town area that makes the line too short or too long for a list.
    }
    return 0;
}
