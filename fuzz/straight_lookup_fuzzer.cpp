// The code lookup straight from any national list, without the cache: for the
// codes of its first lines and a few others, it must give what the split and
// the store's lookup give (names, answers, every box), or leave the list to
// them; and it never makes the cache folder. What follows a record separator
// and "JIGYOSYO" in the input is an offices' list beside the national list.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "support/StraightOutcome.h"

namespace {

constexpr std::string_view kOfficesMark = "\x1eJIGYOSYO";

// The code field of a list's first lines, as the lookup would be asked.
void AddCodesOf(std::string_view list, int codeField, std::vector<AnsiString>& codes) {
    TStringList lines;
    lines.SetText(AnsiToWide(list));
    TStringList fields;
    for (int i = 0; i < lines.Count() && i < 8; ++i) {
        fields.SetCommaText(lines.Strings(i), codeField + 1);
        if (fields.Count() == codeField + 1) {
            codes.push_back(WideToAnsi(fields.Strings(codeField)));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using straight_outcome::RunWay;
    using straight_outcome::Way;
    std::string_view list = fuzz_support::Bytes(data, size);
    std::optional<std::string_view> offices;
    if (const std::size_t mark = list.find(kOfficesMark); mark != std::string_view::npos) {
        offices = list.substr(mark + kOfficesMark.size());
        list = list.substr(0, mark);
    }
    std::vector<AnsiString> codes = {"0600001", "", "9999999"};
    AddCodesOf(list, 2, codes);
    if (offices) {
        AddCodesOf(*offices, 7, codes);
    }
    const auto straight = RunWay(list, codes, Way::Straight, offices);
    FUZZ_CHECK(!straight.cacheMade);
    if (!straight.fellBack) {
        FUZZ_CHECK(straight.outcome == RunWay(list, codes, Way::Split, offices).outcome);
    }
    return 0;
}
