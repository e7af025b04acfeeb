// The field split that cuts every line of the national list and every cache
// record, checked against a plain character-by-character reading of its rules.
// The implementation copies runs in bulk, can stop after the fields wanted,
// and reuses the list's storage from one split to the next, which is where it
// could go wrong.

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "FuzzSupport.h"
#include "platform/StringList.h"
#include "platform/TextSplit.h"

namespace {

template <class Char>
bool IsBlank(Char c) {
    const auto unit = static_cast<std::make_unsigned_t<Char>>(c);
    return unit >= 0x01 && unit <= 0x20;
}

template <class Char>
std::vector<std::basic_string<Char>> ReferenceSplit(std::basic_string_view<Char> line) {
    constexpr Char kQuote = Char('"');
    constexpr Char kComma = Char(',');
    std::vector<std::basic_string<Char>> fields;
    const std::size_t n = line.size();
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < n && IsBlank(line[i])) {
            ++i;
        }
    };
    skipBlanks();
    while (i < n) {
        std::basic_string<Char> field;
        if (line[i] == kQuote) {
            ++i;
            while (i < n) {
                if (line[i] != kQuote) {
                    field += line[i++];
                } else if (i + 1 < n && line[i + 1] == kQuote) {
                    field += kQuote;
                    i += 2;
                } else {
                    ++i;
                    break;
                }
            }
        } else {
            while (i < n && !IsBlank(line[i]) && line[i] != kComma) {
                field += line[i++];
            }
        }
        fields.push_back(field);
        skipBlanks();
        if (i < n && line[i] == kComma) {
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
    const std::vector<std::u16string> expected = ReferenceSplit(std::u16string_view(line));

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

    // The same rules on the bytes of a list line, where a line in the plain
    // form of Japan Post's lists takes a shorter way.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> expectedBytes = ReferenceSplit(std::string_view(bytes));
    static AnsiFieldList reusedBytes;
    for (const int most : {INT_MAX, 0, 1, 9, static_cast<int>(size % 16)}) {
        reusedBytes.SetCommaText(bytes, most);
        const auto kept = std::min(expectedBytes.size(), static_cast<std::size_t>(most));
        FUZZ_CHECK(reusedBytes.Count() == static_cast<int>(kept));
        for (std::size_t i = 0; i < kept; ++i) {
            FUZZ_CHECK(reusedBytes.Strings(static_cast<int>(i)) == expectedBytes[i]);
        }
    }

    // The eight-byte scans that the byte split runs on, from every offset of
    // a word, against a byte-at-a-time search.
    const char* const end = bytes.data() + bytes.size();
    for (std::size_t from = 0; from < 8 && from <= bytes.size(); ++from) {
        const char* p = bytes.data() + from;
        const char* quote = p;
        while (quote < end && *quote != '"') {
            ++quote;
        }
        const char* plainEnd = p;
        while (plainEnd < end && !IsBlank(*plainEnd) && *plainEnd != ',') {
            ++plainEnd;
        }
        FUZZ_CHECK(text_split::FindQuote(p, end) == quote);
        FUZZ_CHECK(text_split::FindPlainEnd(p, end) == plainEnd);
    }
    return 0;
}
