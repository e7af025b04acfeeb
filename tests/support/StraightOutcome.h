#pragma once

// The code lookup's answers on one national list, the store's way (the split,
// then GetAddresses for each code) and the straight way (one walk of the list
// without the cache), as the companion shows them: the names, each code's
// answer up to the first failure, every box. Shared by the store's tests and
// its fuzz target, so it needs no test framework.

#include <filesystem>
#include <memory>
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

inline Run RunWay(std::string_view list, const std::vector<AnsiString>& codes, Way way) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "nupika-straight-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    const fs::path root = pattern;
    fs::create_directory(root / "data");
    std::ofstream(root / "data" / "KEN_ALL.CSV", std::ios::binary)
        .write(list.data(), static_cast<std::streamsize>(list.size()));
    const auto recorder = std::make_shared<split_outcome::detail::Recorder>();
    const auto previous = Application->SetPresenter(recorder);
    Application->OverrideExeName((root / "nupika").string());
    Application->Title = u"ヌピカ";
    Application->ResetTerminated();

    Run run;
    {
        SearchProgram store(0);
        store.TouchCacheOnlyWhenSplit();
        const auto answer = [&](auto&& addresses) {
            for (std::size_t i = 0; i < codes.size() && recorder->boxes.empty(); ++i) {
                run.outcome.answers.push_back(addresses(i));
            }
        };
        if (recorder->boxes.empty() && way == Way::Split) {
            run.outcome.names = store.BuildPrefectureFiles();
            answer([&](std::size_t i) { return store.GetAddresses(codes[i]); });
        } else if (recorder->boxes.empty()) {
            const SearchProgram::StraightAnswers straight = store.GetAddressesStraight(codes);
            run.fellBack = !straight.answered;
            run.outcome.names = straight.prefectures;
            if (straight.addresses.size() == codes.size())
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
        run.cacheMade = fs::exists(root / "data" / "prefectures");
    }
    run.outcome.boxes = recorder->boxes;
    for (split_outcome::Box& box : run.outcome.boxes) {
        split_outcome::detail::ReplaceAll(box.text, Utf8ToWide(root.string()), u"<run>");
    }
    Application->SetPresenter(previous);
    Application->OverrideExeName({});
    Application->ResetTerminated();
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return run;
}

}  // namespace straight_outcome
