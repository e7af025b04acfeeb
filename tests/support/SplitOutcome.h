#pragma once

// All that a store shows of one start on a national list: the names the split
// returns, the index, the records it leaves in memory, the cache folder byte
// for byte, every box, the end request, and the answers of lookups on what the
// split left. The split walks a list still in its file as code page 932 bytes
// and a decoded one as UTF-16 items; Run takes either way on the same bytes,
// so that the two can be compared. Shared by the store's tests and its fuzz
// target, so it needs no test framework.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Application.h"
#include "platform/Exceptions.h"
#include "postal/SearchProgram.h"
#include "support/TempFolder.h"

namespace split_outcome {

// Whether the split gets the list as loaded, or decoded into UTF-16 items first.
enum class Path { AsLoaded, Decoded };
// Whether the store owns the cache folder, or is a copy beside its owner,
// which keeps its cache in memory (and leaves Outcome::cache empty).
enum class Copy { Owner, BesideOwner };

struct Box {
    WindowHandle owner;
    std::u16string caption;
    std::u16string text;  // the run folder's path reads "<run>"
    bool operator==(const Box&) const = default;
};

struct Outcome {
    AnsiString names;
    std::vector<std::u16string> index;
    std::vector<std::u16string> records;
    std::map<std::string, std::string> cache;  // file name: bytes
    bool terminated = false;
    std::vector<AnsiString> answers;
    std::vector<Box> boxes;
    bool operator==(const Outcome&) const = default;
};

// The first `most` items of a name list as the store returns it, each
// followed by "\n".
inline std::vector<AnsiString> NameItems(const AnsiString& text, std::size_t most) {
    std::vector<AnsiString> items;
    for (std::size_t pos = 0; pos < text.size() && items.size() < most;) {
        const std::size_t end = text.find('\n', pos);
        items.push_back(text.substr(pos, end - pos));
        pos = end == AnsiString::npos ? text.size() : end + 1;
    }
    return items;
}

namespace detail {

namespace fs = std::filesystem;

class Recorder : public MessagePresenter {
  public:
    void ShowMessage(WindowHandle owner, const std::u16string& text, const std::u16string& caption,
                     MessageKind) override {
        boxes.push_back({owner, caption, text});
    }
    void Beep(unsigned) override {}
    std::vector<Box> boxes;
};

// GetTowns, GetPostalCode and the scan of GetCities let the list's index
// failure through; its message stands for the answer.
inline AnsiString Answer(const std::function<AnsiString()>& call) {
    try {
        return call();
    } catch (const EStringListError& e) {
        return "raised: " + WideToAnsi(e.Message());
    }
}

inline void LookUp(SearchProgram& store, const AnsiString& names, std::vector<AnsiString>& out) {
    for (const AnsiString& prefecture : NameItems(names, 8)) {
        const AnsiString cities = Answer([&] { return store.GetCities(prefecture); });
        out.push_back(cities);
        for (const AnsiString& city : NameItems(cities, 4)) {
            const AnsiString towns = Answer([&] { return store.GetTowns(city); });
            out.push_back(towns);
            for (const AnsiString& town : NameItems(towns, 4)) {
                out.push_back(Answer([&] { return store.GetPostalCode(city, town); }));
            }
        }
    }
    TStringList fields;
    for (int i = 0; i < store.PrefIndex.Count() && i < 8; ++i) {
        fields.SetCommaText(store.PrefIndex.Strings(i));
        for (int bound = 0; bound < fields.Count() && bound < 2; ++bound) {
            out.push_back(store.GetAddresses(WideToAnsi(fields.Strings(bound))));
        }
    }
}

inline std::vector<std::u16string> Items(const TStringList& list) {
    std::vector<std::u16string> items;
    for (int i = 0; i < list.Count(); ++i) {
        items.push_back(list.Strings(i));
    }
    return items;
}

inline void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to) {
    for (std::size_t pos = text.find(from); pos != std::u16string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
}

// A fresh run folder whose data/KEN_ALL.CSV holds a list, with the boxes of
// the application recorded, for as long as it lives.
class ListFolder {
  public:
    // With `offices`, an offices' list JIGYOSYO.CSV lies beside the list.
    explicit ListFolder(std::string_view list, const char* prefix,
                        std::optional<std::string_view> offices = std::nullopt)
        : root_(prefix) {
        fs::create_directory(root_ / "data");
        testing_support::WriteFile(root_ / "data" / "KEN_ALL.CSV", list);
        if (offices) {
            testing_support::WriteFile(root_ / "data" / "JIGYOSYO.CSV", *offices);
        }
        previous_ = Application->SetPresenter(recorder_);
        Application->OverrideExeName((root_ / "nupika").string());
        Application->Title = u"ヌピカ";
        Application->ResetTerminated();
    }
    ~ListFolder() {
        Application->SetPresenter(previous_);
        Application->OverrideExeName({});
        Application->ResetTerminated();
    }
    ListFolder(const ListFolder&) = delete;
    ListFolder& operator=(const ListFolder&) = delete;

    const fs::path& Root() const { return root_.Path(); }
    bool Shown() const { return !recorder_->boxes.empty(); }
    // The boxes so far; the run folder's path reads "<run>".
    std::vector<Box> Boxes() const {
        std::vector<Box> boxes = recorder_->boxes;
        for (Box& box : boxes) {
            ReplaceAll(box.text, Utf8ToWide(root_.Path().string()), u"<run>");
        }
        return boxes;
    }

  private:
    testing_support::TempFolder root_;
    std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
    std::shared_ptr<MessagePresenter> previous_;
};

}  // namespace detail

// One start of a store in a fresh run folder whose data/KEN_ALL.CSV holds
// `list`, the split by the given way, the lookups, the end of the store.
inline Outcome Run(std::string_view list, Path path, Copy copy = Copy::Owner) {
    namespace fs = std::filesystem;
    const detail::ListFolder folder(list, "nupika-split");
    const fs::path& root = folder.Root();
    Outcome outcome;
    // The owner's lock, as another copy holds it.
    const int owner = copy == Copy::Owner
                          ? -1
                          : ::open((root / "data").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (owner >= 0) {
        ::flock(owner, LOCK_EX);
    }
    {
        SearchProgram store(7);
        if (path == Path::Decoded) {
            store.AllRecords.Count();  // asking for the items decodes them all
        }
        outcome.names = store.BuildPrefectureFiles();
        outcome.index = detail::Items(store.PrefIndex);
        outcome.records = detail::Items(store.PrefRecords);
        std::error_code none;
        for (const auto& entry : fs::directory_iterator(root / "data" / "prefectures", none)) {
            outcome.cache[entry.path().filename().string()] =
                testing_support::ReadFile(entry.path());
        }
        outcome.terminated = Application->Terminated();
        detail::LookUp(store, outcome.names, outcome.answers);
    }
    if (owner >= 0) {
        ::close(owner);
    }
    outcome.boxes = folder.Boxes();
    return outcome;
}

}  // namespace split_outcome
