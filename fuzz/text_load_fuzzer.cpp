// The text-file load through a real file: byte-order mark, decoding, line
// split. The items must be the lines of the decoded text, as must the lines of
// a code page 932 file walked as bytes, and saving them and loading the file
// again must give them back in the same encoding.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "platform/AnsiString.h"
#include "platform/StringList.h"

namespace {

std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian) {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        text.push_back(
            static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first));
    }
    if (bytes.size() % 2 != 0) {
        text.push_back(u'\uFFFD');
    }
    return text;
}

std::u16string ReferenceDecode(std::string_view bytes, TextEncoding& encoding) {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        encoding = TextEncoding::Utf8;
        return Utf8ToWide(bytes.substr(3));
    }
    if (bytes.starts_with("\xFF\xFE")) {
        encoding = TextEncoding::Utf16LE;
        return DecodeUtf16(bytes.substr(2), false);
    }
    if (bytes.starts_with("\xFE\xFF")) {
        encoding = TextEncoding::Utf16BE;
        return DecodeUtf16(bytes.substr(2), true);
    }
    encoding = TextEncoding::Ansi;
    return AnsiToWide(bytes);
}

// "\r\n", "\r" and "\n" each end a line; a last line break adds no empty line.
std::vector<std::u16string> ReferenceLines(std::u16string_view text) {
    std::vector<std::u16string> lines;
    std::u16string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                ++i;
            }
            lines.push_back(line);
            line.clear();
        } else {
            line += text[i];
        }
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz_support::ScratchFolder scratch;
    static const std::string input = scratch.File("KEN_ALL.CSV");
    static const std::string saved = scratch.File("saved.dat");
    const std::string_view bytes = fuzz_support::Bytes(data, size);
    scratch.Write(input, bytes);

    TStringList list;
    list.LoadFromFile(Utf8ToWide(input));
    TextEncoding encoding = TextEncoding::Ansi;
    const std::vector<std::u16string> lines = ReferenceLines(ReferenceDecode(bytes, encoding));
    // A code page 932 file is walked as bytes until its items are asked for.
    std::vector<std::u16string> walked;
    const bool asBytes =
        list.ForEachAnsiLine([&](std::string_view line) { walked.push_back(AnsiToWide(line)); });
    FUZZ_CHECK(asBytes == (encoding == TextEncoding::Ansi));
    FUZZ_CHECK(!asBytes || walked == lines);
    const std::vector<std::u16string> items = fuzz_support::Items(list);
    FUZZ_CHECK(list.Encoding() == encoding);
    FUZZ_CHECK(items == lines);

    // Code page 932 cannot hold the U+FFFD that stands for bytes it could not
    // decode, so those come back as "?"; every other encoding is lossless here.
    std::vector<std::u16string> expected = items;
    if (encoding == TextEncoding::Ansi) {
        for (auto& item : expected) {
            std::replace(item.begin(), item.end(), u'\uFFFD', u'?');
        }
    }
    // The national list's load: a file without a mark that is UTF-8 beyond
    // ASCII reads as its code page 932 form, walked as bytes all the same;
    // lines too long to hold are named in their place.
    const bool utf8 = encoding == TextEncoding::Ansi && WideToUtf8(Utf8ToWide(bytes)) == bytes &&
                      std::any_of(bytes.begin(), bytes.end(),
                                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    std::vector<std::u16string> either =
        utf8 ? ReferenceLines(AnsiToWide(WideToAnsi(Utf8ToWide(bytes)))) : lines;
    TStringList national;
    national.LoadFromFile(Utf8ToWide(input), Unmarked::Utf8OrAnsi);
    FUZZ_CHECK(national.Encoding() == (utf8 ? TextEncoding::Utf8 : encoding));
    constexpr std::size_t kLongest = 5;
    std::vector<std::u16string> held;
    const bool nationalAsBytes =
        national.ForEachAnsiLine([&](std::string_view line) { held.push_back(AnsiToWide(line)); },
                                 kLongest, [&] { held.emplace_back(u"\uFFFF"); });
    FUZZ_CHECK(nationalAsBytes == (encoding == TextEncoding::Ansi));
    FUZZ_CHECK(fuzz_support::Items(national) == either);
    for (auto& line : either) {
        if (line.size() > kLongest) {
            line = u"\uFFFF";
        }
    }
    FUZZ_CHECK(!nationalAsBytes || held == either);

    list.SaveToFile(Utf8ToWide(saved));
    TStringList again;
    again.LoadFromFile(Utf8ToWide(saved));
    FUZZ_CHECK(again.Encoding() == encoding);
    FUZZ_CHECK(fuzz_support::Items(again) == expected);
    return 0;
}
