#include "FindCommand.h"

#include <memory>
#include <ostream>
#include <string>

#include "CodeInput.h"
#include "Operands.h"
#include "platform/AnsiString.h"
#include "platform/Exceptions.h"
#include "postal/AddressFinder.h"

namespace {

// Appends a text of the answer (UTF-8) in the output's coding; tabs and line
// breaks (which a hostile list may hold) as spaces, so that a line stays one
// line of columns.
void AppendField(std::string_view utf8, TextCoding coding, std::string& out) {
    std::string field(utf8);
    for (char& c : field) {
        if (c == '\t' || c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    if (coding == TextCoding::Cp932) {
        AppendWideAsAnsi(Utf8ToWide(field), out);
    } else {
        out += field;
    }
}

// A JSON string: quotes, backslashes and control characters escaped; in
// code page 932 output every character beyond ASCII as \uXXXX, so that the
// line is valid JSON in either coding.
void AppendJson(std::u16string_view text, TextCoding coding, std::string& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        switch (c) {
            case u'"':
                out += "\\\"";
                continue;
            case u'\\':
                out += "\\\\";
                continue;
            case u'\n':
                out += "\\n";
                continue;
            case u'\r':
                out += "\\r";
                continue;
            case u'\t':
                out += "\\t";
                continue;
            default:
                break;
        }
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && coding == TextCoding::Cp932)) {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) {
                out += kHex[(c >> shift) & 0xF];
            }
        } else {
            // A character beyond the first plane is two units, written as one.
            const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size();
            AppendWideAsUtf8(text.substr(i, pair ? 2 : 1), out);
            i += pair ? 1 : 0;
        }
    }
    out += '"';
}

void AppendJson(std::string_view utf8, TextCoding coding, std::string& out) {
    AppendJson(Utf8ToWide(utf8), coding, out);
}

class FindRun : public LineTaker {
  public:
    FindRun(const AddressFinder& finder, const Options& options, LookupStreams& streams)
        : LineTaker(streams), finder_(finder), options_(options) {}

    bool Take(std::string_view bytes, TextCoding coding, int number, bool fromArguments) override {
        const auto text = DecodeInputLine(bytes, coding);
        if (!text) {
            Problem(number, fromArguments) << UnreadableLine(bytes, coding) << '\n';
            Write(DecodeLossy(bytes, coding), FindAnswer());
            return true;
        }
        if (text->find(u'\0') != std::u16string::npos) {
            // Text with NUL bytes is no text: UTF-16, or a binary file.
            Problem(number, fromArguments) << "「" << PrintableLine(bytes, coding)
                                           << "」は住所として読めません（NUL バイトがあります）\n";
            Write(*text, FindAnswer());
            return true;
        }
        const FindAnswer answer = finder_.Find(*text);
        if (!IsBlankLine(*text) &&
            (answer.kind == FindKind::None || answer.kind == FindKind::Candidates)) {
            NotAllFound();
        }
        Write(*text, answer);
        return true;
    }

    void TakeTooLong(std::string_view start, std::size_t leftOut, TextCoding coding,
                     int number) override {
        Problem(number, false) << TooLongLine(start, leftOut, coding)
                               << "長すぎる行は住所として読みません\n";
        Write(DecodeLossy(start, coding), FindAnswer());
    }

  private:
    // One line of output for one line of input, written at once.
    void Write(std::u16string_view input, const FindAnswer& answer) {
        line_.clear();
        if (options_.json) {
            WriteJson(input, answer);
        } else {
            WriteColumns(answer);
        }
        line_ += LineEnd(options_.coding);
        streams_.out.write(line_.data(), static_cast<std::streamsize>(line_.size()));
    }

    // The code, the address, the kind, and every candidate's code where
    // there are several.
    void WriteColumns(const FindAnswer& answer) {
        AppendField(answer.code, options_.coding, line_);
        line_ += '\t';
        AppendField(answer.address, options_.coding, line_);
        line_ += '\t';
        line_ += KindName(answer.kind);
        if (answer.candidates.size() > 1) {
            for (const FoundAddress& candidate : answer.candidates) {
                line_ += '\t';
                AppendField(candidate.code, options_.coding, line_);
            }
        }
    }

    void WriteJson(std::u16string_view input, const FindAnswer& answer) {
        const TextCoding coding = options_.coding;
        line_ += "{\"input\": ";
        AppendJson(input, coding, line_);
        line_ += ", \"code\": ";
        AppendJson(answer.code, coding, line_);
        line_ += ", \"address\": ";
        AppendJson(answer.address, coding, line_);
        line_ += ", \"kind\": \"";
        line_ += KindName(answer.kind);
        line_ += "\", \"candidates\": [";
        for (std::size_t i = 0; i < answer.candidates.size(); ++i) {
            line_ += i == 0 ? "{\"code\": " : ", {\"code\": ";
            AppendJson(answer.candidates[i].code, coding, line_);
            line_ += ", \"address\": ";
            AppendJson(answer.candidates[i].address, coding, line_);
            line_ += '}';
        }
        line_ += "]}";
    }

    const AddressFinder& finder_;
    const Options& options_;
    // Kept from line to line, so that writing one costs no allocation.
    std::string line_;
};

}  // namespace

int FindAddresses(const TStringList& nationalList, const OfficeList& offices,
                  const Options& options, LookupStreams& streams,
                  const std::function<void()>& reportNoRecords) {
    std::unique_ptr<AddressFinder> finder;
    try {
        finder = std::make_unique<AddressFinder>(nationalList);
    } catch (const Exception& e) {
        Report(streams.err) << PrintableLine(WideToUtf8(e.Message()), TextCoding::Utf8) << '\n';
        return kUsageOrDataError;
    }
    if (finder->Addresses().Count() == 0) {
        reportNoRecords();
        return kUsageOrDataError;
    }
    offices.ForEach([&](std::string_view code, std::string_view name, std::string_view address) {
        finder->AddOffice(code, AnsiToWide(name), AnsiToWide(address));
    });
    FindRun run(*finder, options, streams);
    if (!TakeOperands(run, options, streams)) {
        return kUsageOrDataError;
    }
    return run.AllFound() ? kAllFound : kSomeNotFound;
}
