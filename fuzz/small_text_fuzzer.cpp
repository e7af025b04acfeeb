// The readers of data/about.dat and the link file: gathering the text into
// the fixed buffer and cutting it into non-empty lines. Checked against the C
// library doing what the original program did with the same bytes (fgets into
// a 1000-byte buffer, appended while the 5000-byte buffer has room, then strtok
// on "\n"), after the text-mode reading that drops carriage returns and ends
// at 0x1A; and against the file-reading path on a real file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "FuzzSupport.h"
#include "platform/SmallTextFile.h"

namespace {

AnsiString ReferenceGather(std::string_view fileBytes) {
    std::string stream;  // what a text-mode read delivers
    for (char byte : fileBytes) {
        if (byte == '\x1a') {
            break;
        }
        if (byte != '\r') {
            stream.push_back(byte);
        }
    }
    AnsiString text;
    if (stream.empty()) {
        return text;
    }
    std::FILE* in = ::fmemopen(stream.data(), stream.size(), "r");
    FUZZ_CHECK(in != nullptr);
    char piece[1000];
    while (text.size() < kTextBufferBytes - 1 && std::fgets(piece, sizeof piece, in) != nullptr) {
        text.append(piece, std::min(std::strlen(piece), kTextBufferBytes - 1 - text.size()));
    }
    std::fclose(in);
    return text;
}

std::vector<AnsiString> ReferenceLines(const AnsiString& text, std::size_t wanted) {
    std::string buffer = text;  // strtok writes into its text
    std::vector<AnsiString> lines;
    for (char* line = std::strtok(buffer.data(), "\n"); line != nullptr && lines.size() < wanted;
         line = std::strtok(nullptr, "\n")) {
        lines.emplace_back(line);
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz_support::ScratchFolder scratch;
    static const std::string file = scratch.File("about.dat");
    const std::string_view bytes = fuzz_support::Bytes(data, size);

    const AnsiString text = GatherSmallText(bytes);
    FUZZ_CHECK(text.size() <= kTextBufferBytes - 1);
    FUZZ_CHECK(text.find_first_of(std::string_view("\r\x1a\0", 3)) == AnsiString::npos);
    FUZZ_CHECK(text == ReferenceGather(bytes));

    // The About box asks for two lines, the link command for six.
    for (std::size_t wanted : {std::size_t{2}, std::size_t{6}}) {
        const std::vector<AnsiString> lines = FirstNonEmptyLines(text, wanted);
        FUZZ_CHECK(lines.size() <= wanted);
        for (const AnsiString& line : lines) {
            FUZZ_CHECK(!line.empty());
            FUZZ_CHECK(line.find('\n') == AnsiString::npos);
        }
        FUZZ_CHECK(lines == ReferenceLines(text, wanted));
    }

    scratch.Write(file, bytes);
    const auto read = ReadFirstNonEmptyLines(file, 6);
    FUZZ_CHECK(read.has_value());
    FUZZ_CHECK(*read == FirstNonEmptyLines(text, 6));
    return 0;
}
