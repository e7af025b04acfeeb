#pragma once

// The code lookup's answers on one national list, the store's way (the split,
// then GetAddresses for each code) and the straight way (one walk of the list
// without the cache), as the companion shows them: the names, each code's
// answer up to the first failure, every box. Shared by the store's tests and
// its fuzz target, so it needs no test framework.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/SplitOutcome.h"

namespace straight_outcome {

struct Outcome {
    AnsiString names;
    std::vector<AnsiString> answers;
    std::vector<split_outcome::Box> boxes;
    bool operator==(const Outcome&) const = default;
};

enum class Way { Split, Straight };

// What one way gives; `fellBack` says that the straight way left the list to
// the split, and `cacheMade` whether a cache folder was there at the end of
// the lookups.
struct Run {
    Outcome outcome;
    bool fellBack = false;
    bool cacheMade = false;
};

inline Run RunWay(std::string_view list, const std::vector<AnsiString>& codes, Way way,
                  std::optional<std::string_view> offices = std::nullopt) {
    const split_outcome::detail::ListFolder folder(list, "nupika-straight", offices);
    Run run;
    {
        SearchProgram store(0);
        const auto answer = [&](auto&& addresses) {
            for (std::size_t i = 0; i < codes.size() && !folder.Shown(); ++i) {
                run.outcome.answers.push_back(addresses(i));
            }
        };
        if (!folder.Shown() && way == Way::Split) {
            run.outcome.names = store.BuildPrefectureFiles();
            answer([&](std::size_t i) { return store.GetAddresses(codes[i]); });
        } else if (!folder.Shown()) {
            const SearchProgram::StraightAnswers straight = store.GetAddressesStraight(codes);
            run.fellBack = !straight.answered;
            run.outcome.names = straight.prefectures;
            if (straight.addresses.size() == codes.size()) {
                answer([&](std::size_t i) {
                    if (straight.failures[i]) {
                        try {
                            std::rethrow_exception(straight.failures[i]);
                        } catch (const std::exception& e) {
                            ShowFatalError(e, 0);
                        }
                    }
                    return straight.addresses[i];
                });
            }
        }
        run.cacheMade = std::filesystem::exists(folder.Root() / "data" / "prefectures");
    }
    run.outcome.boxes = folder.Boxes();
    return run;
}

}  // namespace straight_outcome
