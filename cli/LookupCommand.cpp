#include "LookupCommand.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <ostream>

#include "CodeInput.h"
#include "FindCommand.h"
#include "Operands.h"
#include "Options.h"
#include "platform/Application.h"
#include "platform/Exceptions.h"
#include "postal/CodeIndex.h"
#include "postal/SearchProgram.h"

namespace {

// The store's fatal error boxes become lines on standard error; the run ends
// with a data error once the store has returned.
// A message of the store as it may reach a terminal: its own line breaks kept,
// every other control character (a folder or prefecture name may hold one)
// shown as \xNN, never passed on.
std::string PrintableMessage(const std::u16string& text) {
    const std::string utf8 = WideToUtf8(text);
    std::string shown;
    for (std::size_t pos = 0;;) {
        const std::size_t end = utf8.find('\n', pos);
        shown += PrintableLine(std::string_view(utf8).substr(pos, end - pos), TextCoding::Utf8);
        if (end == std::string::npos) {
            return shown;
        }
        shown += '\n';
        pos = end + 1;
    }
}

class ErrorStreamPresenter : public MessagePresenter {
  public:
    explicit ErrorStreamPresenter(std::ostream& err) : err_(err) {}
    void ShowMessage(WindowHandle, const std::u16string& text, const std::u16string&,
                     MessageKind) override {
        Report(err_) << PrintableMessage(text) << '\n';
        failed = true;
    }
    void Beep(unsigned) override {}

    bool failed = false;

  private:
    std::ostream& err_;
};

// Puts the presenter in place for one run and the previous one back after.
class PresenterScope {
  public:
    explicit PresenterScope(std::shared_ptr<MessagePresenter> presenter)
        : previous_(Application->SetPresenter(std::move(presenter))) {}
    ~PresenterScope() { Application->SetPresenter(previous_); }
    PresenterScope(const PresenterScope&) = delete;
    PresenterScope& operator=(const PresenterScope&) = delete;

  private:
    std::shared_ptr<MessagePresenter> previous_;
};

// Every code would be "not found" on a list with no record: a script would
// take that as the answer, where the list is what is wrong.
void ReportNoRecords(std::ostream& err) {
    const std::string list = ExtractFileDir(Application->ExeName()) + "/data/KEN_ALL.CSV";
    Report(err) << "ファイル「" << PrintableLine(list, TextCoding::Utf8)
                << "」に郵便番号のデータが1件もありません。"
                   "日本郵便の全国一括データ KEN_ALL.CSV を置き直してください\n";
}

// The store split into its cache as the window splits it; false once a
// failure has been reported.
bool Split(SearchProgram& store, const ErrorStreamPresenter& presenter, std::ostream& err,
           AnsiString& prefectures) {
    prefectures = store.BuildPrefectureFiles();
    if (presenter.failed) {
        return false;
    }
    if (prefectures.empty()) {
        ReportNoRecords(err);
        return false;
    }
    return true;
}

std::string Output(std::string_view ansi, TextCoding coding) {
    return coding == TextCoding::Cp932 ? std::string(ansi) : WideToUtf8(AnsiToWide(ansi));
}

// The code lookup. The first few codes of a run are answered straight from the
// list, which writes no cache; past them the store is split and the codes
// answered from an index built once from its cache.
class AddressFinder {
  public:
    AddressFinder(SearchProgram& store, const ErrorStreamPresenter& presenter, std::ostream& err)
        : store_(store), presenter_(presenter), err_(err) {}

    // Looks the codes up in one walk of the list when they are few, else
    // splits; false once a failure has been reported. Also for no code: the
    // list's failures are reported as the split reports them.
    bool Prepare(const std::vector<AnsiString>& codes) {
        if (codes.size() <= kStraightCodes && Straight(codes)) {
            return !failed_;
        }
        return SplitStore();
    }

    // The store's answer; std::nullopt once a failure has been reported.
    std::optional<AnsiString> Addresses(const AnsiString& code) {
        if (const auto known = known_.find(code); known != known_.end()) {
            return Known(known->second);
        }
        if (!split_ && walks_ < kStraightWalks && Straight({code})) {
            if (failed_) {
                return std::nullopt;
            }
            return Known(known_.at(code));
        }
        if (!split_ && !SplitStore()) {
            return std::nullopt;
        }
        try {
            if (!index_) {
                index_ = std::make_unique<CodeIndex>(store_);
            }
            return index_->Addresses(code);
        } catch (const Exception& e) {
            ShowFatalError(e, 0);
            return std::nullopt;
        }
    }

  private:
    struct Answer {
        AnsiString addresses;
        std::exception_ptr failure;
    };

    // One walk of the list answers a code for about a quarter of what the split
    // with its index costs. A second code read from input says that more may
    // come (a pipe, a coprocess): the split answers each of them for far less.
    // Codes given as arguments are all known at once and share one walk.
    static constexpr int kStraightWalks = 1;
    static constexpr std::size_t kStraightCodes = 16;

    bool SplitStore() {
        split_ = true;
        failed_ = !Split(store_, presenter_, err_, prefectures_);
        return !failed_;
    }

    // False where the store leaves the list to the split; else the answers
    // are in known_, or failed_ says that a failure has been reported.
    bool Straight(const std::vector<AnsiString>& codes) {
        ++walks_;
        const SearchProgram::StraightAnswers answers = store_.GetAddressesStraight(codes);
        if (!answers.answered) {
            return false;
        }
        failed_ = presenter_.failed;
        if (!failed_ && answers.prefectures.empty()) {
            ReportNoRecords(err_);
            failed_ = true;
        }
        if (failed_) {
            return true;
        }
        for (std::size_t i = 0; i < answers.addresses.size(); ++i) {
            known_.insert({codes[i], {answers.addresses[i], answers.failures[i]}});
        }
        return true;
    }

    std::optional<AnsiString> Known(const Answer& answer) const {
        if (answer.failure) {
            try {
                std::rethrow_exception(answer.failure);
            } catch (const std::exception& e) {
                ShowFatalError(e, 0);
            }
            return std::nullopt;
        }
        return answer.addresses;
    }

    SearchProgram& store_;
    const ErrorStreamPresenter& presenter_;
    std::ostream& err_;
    AnsiString prefectures_;
    std::map<AnsiString, Answer> known_;
    std::unique_ptr<CodeIndex> index_;
    bool split_ = false;
    bool failed_ = false;
    int walks_ = 0;
};

class CodeRun : public LineTaker {
  public:
    CodeRun(SearchProgram& store, const ErrorStreamPresenter& presenter, TextCoding output,
            LookupStreams& streams)
        : LineTaker(streams),
          finder_(store, presenter, streams.err),
          presenter_(presenter),
          output_(output) {}

    // Prepares the lookup of the codes given as arguments; false once a
    // failure has been reported.
    bool Prepare(const std::vector<std::string>& operands) {
        std::vector<AnsiString> codes;
        for (const std::string& operand : operands) {
            if (const auto text = DecodeInputLine(operand, TextCoding::Utf8)) {
                if (const auto code = CodeOfLine(*text)) {
                    codes.push_back(*code);
                }
            }
        }
        prepared_ = true;
        return finder_.Prepare(codes);
    }
    // At the end of a run: the list is checked as the split checks it, when
    // no code has been looked up; false once a failure has been reported.
    bool Finish() { return asked_ || prepared_ || finder_.Prepare({}); }

    // Looks up one line or argument, written in the coding `input`; false
    // once a data error ends the run.
    bool Take(std::string_view bytes, TextCoding input, int number, bool fromArguments) override {
        const auto text = DecodeInputLine(bytes, input);
        if (!text) {
            Problem(number, fromArguments) << UnreadableLine(bytes, input) << '\n';
            return true;
        }
        const auto code = CodeOfLine(*text);
        if (!code) {
            if (IsBlankLine(*text) && !fromArguments) {
                return true;  // empty lines of a column are passed over
            }
            Problem(number, fromArguments)
                << "「" << PrintableLine(bytes, input) << "」は7桁の郵便番号ではありません\n";
            return true;
        }
        asked_ = true;
        const std::optional<AnsiString> answer = finder_.Addresses(*code);
        if (!answer || presenter_.failed) {
            return false;
        }
        const AnsiString& found = *answer;
        if (found == NoResult()) {
            Problem(number, fromArguments) << *code << ": 該当するデータが見つかりませんでした！\n";
            return true;
        }
        WriteLines(*code, found);
        return true;
    }

    // A line longer than any code: its start is shown, the rest counted.
    void TakeTooLong(std::string_view start, std::size_t leftOut, TextCoding input,
                     int number) override {
        Problem(number, false) << TooLongLine(start, leftOut, input)
                               << "長すぎる行は7桁の郵便番号ではありません\n";
    }

  private:
    // One line an address, the code in front, written at once.
    void WriteLines(const std::string& code, const AnsiString& found) {
        lines_.clear();
        for (std::size_t pos = 0;;) {
            const std::size_t end = found.find("\r\n", pos);
            const std::string_view address =
                std::string_view(found).substr(pos, end == AnsiString::npos ? end : end - pos);
            lines_ += code;
            lines_ += '\t';
            if (output_ == TextCoding::Cp932) {
                lines_ += address;
            } else {
                AnsiToWideInto(address, wide_);
                AppendWideAsUtf8(wide_, lines_);
            }
            lines_ += LineEnd(output_);
            if (end == AnsiString::npos) {
                break;
            }
            pos = end + 2;
        }
        streams_.out.write(lines_.data(), static_cast<std::streamsize>(lines_.size()));
    }

    AddressFinder finder_;
    const ErrorStreamPresenter& presenter_;
    TextCoding output_;
    // Kept from code to code, so that writing one costs no allocation.
    std::u16string wide_;
    std::string lines_;
    bool asked_ = false;
    bool prepared_ = false;
};

// The codes given as arguments, in their order, and standard input where "-"
// stands or where no code is given.
int LookUpCodes(SearchProgram& store, const ErrorStreamPresenter& presenter, const Options& options,
                LookupStreams& streams) {
    CodeRun run(store, presenter, options.coding, streams);
    // With no operand at all, standard input alone: nothing to prepare.
    const std::vector<std::string>& operands = options.operands;
    const bool arguments = std::any_of(operands.begin(), operands.end(),
                                       [](const std::string& op) { return op != kStandardInput; });
    if (arguments && !run.Prepare(operands)) {
        return kUsageOrDataError;
    }
    if (!TakeOperands(run, options, streams) || !run.Finish()) {
        return kUsageOrDataError;
    }
    return run.AllFound() ? kAllFound : kSomeNotFound;
}

// The names of a store's list ("a\nb\n") as separate texts.
std::vector<AnsiString> Items(const AnsiString& list) {
    std::vector<AnsiString> items;
    for (std::size_t pos = 0, end; (end = list.find('\n', pos)) != AnsiString::npos;
         pos = end + 1) {
        items.push_back(list.substr(pos, end - pos));
    }
    return items;
}

bool Listed(const AnsiString& list, const AnsiString& name) {
    const auto items = Items(list);
    return std::find(items.begin(), items.end(), name) != items.end();
}

// The address search as the window makes it: the city and town must be
// items of the lists the window would offer for that prefecture and city.
int LookUpAddress(SearchProgram& store, const AnsiString& prefectures,
                  const ErrorStreamPresenter& presenter, const Options& options,
                  LookupStreams& streams) {
    std::vector<AnsiString> names;
    for (const std::string& operand : options.operands) {
        const auto name = DecodeInputLine(operand, TextCoding::Utf8);
        if (!name) {
            Report(streams.err) << "引数「" << PrintableLine(operand, TextCoding::Utf8)
                                << "」は UTF-8 として読めません\n";
            return kSomeNotFound;
        }
        names.push_back(WideToAnsi(*name));
    }
    auto notListed = [&](const char* what, std::size_t i) {
        Report(streams.err) << what << "「" << PrintableLine(options.operands[i], TextCoding::Utf8)
                            << "」は一覧にありません\n";
        return kSomeNotFound;
    };
    if (!Listed(prefectures, names[0])) {
        return notListed("都道府県", 0);
    }
    const AnsiString cities = store.GetCities(names[0]);
    if (presenter.failed) {
        return kUsageOrDataError;
    }
    if (!Listed(cities, names[1])) {
        return notListed("市区町村", 1);
    }
    if (!Listed(store.GetTowns(names[1]), names[2])) {
        return notListed("町域", 2);
    }
    const AnsiString code = store.GetPostalCode(names[1], names[2]);
    if (code == NoResult()) {
        Report(streams.err) << "該当するデータが見つかりませんでした！\n";
        return kSomeNotFound;
    }
    streams.out << Output(code, options.coding) << LineEnd(options.coding);
    return kAllFound;
}

}  // namespace

int RunLookup(const std::vector<std::string>& args, LookupStreams& streams) {
    const auto options = ParseOptions(args, streams.err);
    if (!options) {
        return kUsageOrDataError;
    }
    if (options->help) {
        streams.out << HelpText();
        return kAllFound;
    }
    if (options->version) {
        streams.out << VersionLine();
        return kAllFound;
    }
    auto presenter = std::make_shared<ErrorStreamPresenter>(streams.err);
    PresenterScope scope(presenter);
    Application->Title = u"ヌピカ";
    SearchProgram store(0);
    // The window says nothing of a cache left behind; a script is told.
    store.OnCacheLeft([&streams](const std::u16string& reason) {
        Report(streams.err) << PrintableMessage(reason) << '\n';
    });
    // The split of a list that did not load would only fail in turn.
    if (presenter->failed) {
        return kUsageOrDataError;
    }
    if (options->find) {
        // Finding reads the lists alone, never the cache.
        return FindAddresses(store.AllRecords, store.Offices, *options, streams,
                             [&streams] { ReportNoRecords(streams.err); });
    }
    if (!options->address) {
        return LookUpCodes(store, *presenter, *options, streams);
    }
    AnsiString prefectures;
    if (!Split(store, *presenter, streams.err, prefectures)) {
        return kUsageOrDataError;
    }
    return LookUpAddress(store, prefectures, *presenter, *options, streams);
}
