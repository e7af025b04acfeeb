// The offices' list on any file: it is read once and cut on its code page 932
// bytes where it can be. Every code must get the lines that the same file
// decoded into UTF-16 items first gives, field by field, in file order, and
// every office must be visited in file order; a line short of fields must be
// the error, by its number.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "platform/AnsiString.h"
#include "platform/Exceptions.h"
#include "postal/OfficeList.h"

namespace {

struct Reference {
    std::optional<int> shortLine;  // the first line with fewer than 8 fields
    std::map<AnsiString, AnsiString> lines;
    std::vector<AnsiString> visits;  // code, name and address of each office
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
        AnsiString address;
        for (const int field : {3, 4, 5, 6}) {
            address += WideToAnsi(fields.Strings(field));
        }
        lines += address + WideToAnsi(u"　") + WideToAnsi(fields.Strings(2));
        reference.visits.push_back(WideToAnsi(fields.Strings(7)) + "," +
                                   WideToAnsi(fields.Strings(2)) + "," + address);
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
    for (const auto& [code, lines] : expected.lines) {
        FUZZ_CHECK(offices.Lines(code) == lines);
    }
    std::vector<AnsiString> visits;
    offices.ForEach([&](std::string_view code, std::string_view name, std::string_view address) {
        visits.push_back(AnsiString(code) + "," + AnsiString(name) + "," + AnsiString(address));
    });
    FUZZ_CHECK(visits == expected.visits);
    FUZZ_CHECK(offices.Lines("\x01no code").empty() || expected.lines.contains("\x01no code"));
    return 0;
}
