// The code lookup straight from any national list, without the cache: for the
// codes of its first lines and a few others, it must give what the split and
// the store's lookup give (names, answers, every box), or leave the list to
// them; and it never makes the cache folder.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "support/StraightOutcome.h"

namespace {

// The code field of the list's first lines, as the lookup would be asked.
std::vector<AnsiString> CodesOf(std::string_view list) {
    std::vector<AnsiString> codes = {"0600001", "", "9999999"};
    TStringList lines;
    lines.SetText(AnsiToWide(list));
    TStringList fields;
    for (int i = 0; i < lines.Count() && i < 8; ++i) {
        fields.SetCommaText(lines.Strings(i), 3);
        if (fields.Count() == 3) {
            codes.push_back(WideToAnsi(fields.Strings(2)));
        }
    }
    return codes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using straight_outcome::RunWay;
    using straight_outcome::Way;
    const std::string_view list = fuzz_support::Bytes(data, size);
    const std::vector<AnsiString> codes = CodesOf(list);
    const auto straight = RunWay(list, codes, Way::Straight);
    FUZZ_CHECK(!straight.cacheMade);
    if (!straight.fellBack) {
        FUZZ_CHECK(straight.outcome == RunWay(list, codes, Way::Split).outcome);
    }
    return 0;
}
