// The offices' list on any file: it is read through as code page 932 bytes,
// keeping only each line's code and place, and its lines are read again per
// code. Every code must get the lines that the same file decoded into UTF-16
// items first gives, field by field, in file order, from the list and from
// its copy held in memory; a line short of fields must be the error, by its
// number.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>

#include "FuzzSupport.h"
#include "platform/AnsiString.h"
#include "platform/Exceptions.h"
#include "postal/OfficeList.h"

namespace {

struct Reference {
    std::optional<int> shortLine;  // the first line with fewer than 8 fields
    std::map<AnsiString, AnsiString> lines;
};

Reference Expected(const std::string& file) {
    Reference reference;
    TStringList items;
    items.LoadFromFile(Utf8ToWide(file), Unmarked::Utf8OrAnsi);
    TStringList fields;
    for (int i = 0; i < items.Count(); ++i) {
        fields.SetCommaText(items.Strings(i));
        if (fields.Count() < 8) {
            reference.shortLine = i + 1;
            return reference;
        }
        AnsiString& lines = reference.lines[WideToAnsi(fields.Strings(7))];
        if (!lines.empty()) {
            lines += "\r\n";
        }
        for (const int field : {3, 4, 5, 6}) {
            lines += WideToAnsi(fields.Strings(field));
        }
        lines += WideToAnsi(u"　") + WideToAnsi(fields.Strings(2));
    }
    return reference;
}

// A program folder of this process's own, holding data/.
const std::string& AppDir() {
    static const fuzz_support::ScratchFolder folder;
    static const std::string appDir = [] {
        std::filesystem::create_directory(folder.File("data"));
        return std::filesystem::path(folder.File("data")).parent_path().string();
    }();
    return appDir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = AppDir() + "/data/JIGYOSYO.CSV";
    {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        FUZZ_CHECK(out != nullptr && std::fwrite(data, 1, size, out) == size);
        FUZZ_CHECK(std::fclose(out) == 0);
    }
    const Reference expected = Expected(file);

    OfficeList offices;
    try {
        offices.Load(AppDir());  // ASCII: the same in code page 932
    } catch (const EStringListError& e) {
        FUZZ_CHECK(expected.shortLine.has_value());
        FUZZ_CHECK(e.Message().starts_with(
            u"JIGYOSYO.CSV の " + Utf8ToWide(std::to_string(*expected.shortLine)) + u" 行目"));
        FUZZ_CHECK(offices.Count() == 0);
        return 0;
    }
    FUZZ_CHECK(!expected.shortLine.has_value());
    const OfficeList kept = offices.InMemory();
    for (const auto& [code, lines] : expected.lines) {
        FUZZ_CHECK(offices.Lines(code) == lines);
        FUZZ_CHECK(kept.Lines(code) == lines);
    }
    FUZZ_CHECK(offices.Lines("\x01no code").empty() || expected.lines.contains("\x01no code"));
    return 0;
}
