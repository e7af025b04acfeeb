// The field split that cuts every line of the national list and every cache
// record, checked against a plain character-by-character reading of its rules.
// The implementation copies runs in bulk, can stop after the fields wanted,
// and reuses the list's storage from one split to the next, which is where it
// could go wrong.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "platform/StringList.h"

namespace {

bool IsBlank(char16_t c) {
    return c >= 0x01 && c <= 0x20;
}

std::vector<std::u16string> ReferenceSplit(std::u16string_view line) {
    std::vector<std::u16string> fields;
    const std::size_t n = line.size();
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < n && IsBlank(line[i])) {
            ++i;
        }
    };
    skipBlanks();
    while (i < n) {
        std::u16string field;
        if (line[i] == u'"') {
            ++i;
            while (i < n) {
                if (line[i] != u'"') {
                    field += line[i++];
                } else if (i + 1 < n && line[i + 1] == u'"') {
                    field += u'"';
                    i += 2;
                } else {
                    ++i;
                    break;
                }
            }
        } else {
            while (i < n && !IsBlank(line[i]) && line[i] != u',') {
                field += line[i++];
            }
        }
        fields.push_back(field);
        skipBlanks();
        if (i < n && line[i] == u',') {
            if (i == n - 1) {
                fields.emplace_back();
            }
            ++i;
            skipBlanks();
        }
    }
    return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string line = fuzz_support::Utf16Units(fuzz_support::Bytes(data, size));
    const std::vector<std::u16string> expected = ReferenceSplit(line);

    TStringList fresh;
    fresh.SetCommaText(line);
    FUZZ_CHECK(fuzz_support::Items(fresh) == expected);

    // The store splits line after line into one list: what an earlier, longer
    // split left behind must never show through.
    static TStringList reused;
    reused.SetCommaText(line);
    FUZZ_CHECK(fuzz_support::Items(reused) == expected);
    FUZZ_CHECK(reused.Count() == static_cast<int>(expected.size()));

    // A split told to stop after some fields gives the first fields of the
    // full split: the store asks for the nine columns it reads.
    for (const int most : {0, 1, 3, 9, static_cast<int>(size % 16)}) {
        reused.SetCommaText(line, most);
        const auto kept = std::min(expected.size(), static_cast<std::size_t>(most));
        FUZZ_CHECK(fuzz_support::Items(reused) ==
                   std::vector<std::u16string>(expected.begin(), expected.begin() + kept));
    }
    return 0;
}
