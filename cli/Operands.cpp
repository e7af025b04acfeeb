#include "Operands.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <vector>

namespace {

// One "12345 行を処理しました" line a second once a long run from a file or
// pipe has taken a second; on a terminal it rewrites itself. None with
// --quiet.
class ProgressLine {
  public:
    ProgressLine(LookupStreams& streams, bool quiet)
        : streams_(streams), quiet_(quiet), next_(streams.now() + std::chrono::seconds(1)) {}

    void Show(int lines) {
        if (quiet_ || streams_.inputIsTerminal) {
            return;
        }
        const auto now = streams_.now();
        if (now < next_) {
            return;
        }
        next_ = now + std::chrono::seconds(1);
        shown_ = true;
        Report(streams_.err) << lines << " 行を処理しました"
                             << (streams_.errorIsTerminal ? '\r' : '\n');
        streams_.err.flush();
    }

    // The last line says whether the input was read to its end: a run
    // stopped by a signal or a closed output has left lines unread.
    void Finish(int lines, bool stopped) {
        if (shown_) {
            Report(streams_.err) << lines << " 行を処理しました"
                                 << (stopped ? "（途中で止めました）\n" : "（終わり）\n");
        }
    }

  private:
    LookupStreams& streams_;
    bool quiet_;
    std::chrono::steady_clock::time_point next_;
    bool shown_ = false;
};

// Takes each line of standard input; false once a failure has ended the run.
bool TakeInput(LineTaker& taker, InputLines& lines, const Options& options,
               LookupStreams& streams) {
    ProgressLine progress(streams, options.quiet);
    int number = 0;
    while (!streams.stopped() && streams.out) {
        const InputLines::Next next = lines.Read();
        if (next == InputLines::Next::End || next == InputLines::Next::Stopped) {
            break;
        }
        if (next == InputLines::Next::Failed) {
            // What was not read may hold more: the run is not complete.
            Report(streams.err) << "標準入力の " << number + 1 << " 行目を読めませんでした（"
                                << std::strerror(lines.Error()) << "）\n";
            return false;
        }
        ++number;
        std::string_view bytes = lines.Line();
        if (number == 1 && options.coding == TextCoding::Utf8 &&
            bytes.starts_with("\xEF\xBB\xBF")) {
            bytes.remove_prefix(3);  // the mark spreadsheets put before UTF-8 text
        }
        if (lines.LeftOut() > 0) {
            taker.TakeTooLong(bytes, lines.LeftOut(), options.coding, number);
        } else if (!taker.Take(bytes, options.coding, number, false)) {
            return false;
        }
        progress.Show(number);
    }
    progress.Finish(number, streams.stopped() || !streams.out);
    return true;
}

}  // namespace

bool TakeOperands(LineTaker& taker, const Options& options, LookupStreams& streams) {
    std::vector<std::string> operands = options.operands;
    if (operands.empty()) {
        operands.emplace_back(kStandardInput);
    }
    InputLines lines(streams.in);
    for (std::size_t i = 0; i < operands.size() && !streams.stopped(); ++i) {
        // Arguments come from the shell, in its UTF-8.
        const bool taken =
            operands[i] == kStandardInput
                ? TakeInput(taker, lines, options, streams)
                : taker.Take(operands[i], TextCoding::Utf8, static_cast<int>(i + 1), true);
        if (!taken) {
            return false;
        }
    }
    return true;
}

std::string Where(int number, bool fromArguments) {
    return fromArguments ? "引数 " + std::to_string(number) : std::to_string(number) + " 行目";
}

std::string TooLongLine(std::string_view start, std::size_t leftOut, TextCoding coding) {
    // Enough of a long line to tell which it was.
    constexpr std::size_t kShownStart = 64;
    const std::string_view shown = LineStart(start, kShownStart, coding);
    return "「" + PrintableLine(shown, coding) + "」のあとの " +
           std::to_string(leftOut + (start.size() - shown.size())) + " バイトを省きました。";
}

std::string_view LineEnd(TextCoding coding) {
    return coding == TextCoding::Cp932 ? "\r\n" : "\n";
}

std::ostream& LineTaker::Problem(int number, bool fromArguments) {
    allFound_ = false;
    return Report(streams_.err) << Where(number, fromArguments) << ": ";
}

std::string UnreadableLine(std::string_view bytes, TextCoding coding) {
    return std::string(coding == TextCoding::Utf8 ? "UTF-8" : "CP932") +
           " として読めないバイトがあります: " + PrintableLine(bytes, coding);
}
