#include "SmallTextFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kEndOfText = '\x1a';

// Feeds bytes through the gathering rules; reports when no more text fits.
class TextGatherer {
  public:
    // Returns false once the text is complete (end-of-text byte or buffer full).
    bool Feed(char byte) {
        if (byte == kCarriageReturn) {
            return true;
        }
        if (byte == kEndOfText) {
            return false;
        }
        if (byte == '\0') {
            pieceCut_ = true;
        } else if (!pieceCut_) {
            text_.push_back(byte);
        }
        ++pieceLength_;
        if (byte == '\n' || pieceLength_ == kReadPieceBytes) {
            pieceLength_ = 0;
            pieceCut_ = false;
        }
        return text_.size() < kTextBufferBytes - 1;
    }

    AnsiString Take() { return std::move(text_); }

  private:
    AnsiString text_;
    std::size_t pieceLength_ = 0;
    bool pieceCut_ = false;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

AnsiString GatherSmallText(std::string_view fileBytes) {
    TextGatherer gatherer;
    for (char byte : fileBytes) {
        if (!gatherer.Feed(byte)) {
            break;
        }
    }
    return gatherer.Take();
}

std::vector<AnsiString> FirstNonEmptyLines(std::string_view text, std::size_t wanted) {
    std::vector<AnsiString> lines;
    std::size_t pos = 0;
    while (lines.size() < wanted) {
        pos = text.find_first_not_of('\n', pos);
        if (pos == std::string_view::npos) {
            break;
        }
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        lines.emplace_back(text.substr(pos, end - pos));
        pos = end;
    }
    return lines;
}

std::optional<std::vector<AnsiString>> ReadFirstNonEmptyLines(const std::string& path,
                                                              std::size_t wanted) {
    // Non-blocking open, so that a named pipe in the file's place cannot hang
    // the program; it then reads as an empty file.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::unique_ptr<std::FILE, FileCloser> file(::fdopen(fd, "r"));
    if (!file) {
        ::close(fd);
        return std::nullopt;
    }
    TextGatherer gatherer;
    for (int c; (c = std::getc(file.get())) != EOF;) {
        if (!gatherer.Feed(static_cast<char>(c))) {
            break;
        }
    }
    // A read error part-way keeps the text read so far.
    return FirstNonEmptyLines(gatherer.Take(), wanted);
}
