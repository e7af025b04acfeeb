#pragma once

// The companion run in the test's own process: its arguments, an input as it
// comes through a pipe, and what it prints, reports and ends with.

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cli/LookupCommand.h"

namespace testing_support {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Input as it comes through a pipe: in pieces of at most `piece` bytes;
// `filler` bytes of 'x' (made as they are read, never held) come after
// `head`, then `tail`; and the read fails with `error` once all is given.
class PipedText : public InputSource {
  public:
    explicit PipedText(std::string head, std::size_t piece = 4096, std::size_t filler = 0,
                       std::string tail = {}, int error = 0)
        : head_(std::move(head)),
          piece_(piece),
          filler_(filler),
          tail_(std::move(tail)),
          error_(error) {}

    InputChunk Read(char* buffer, std::size_t size) override {
        size = std::min(size, piece_);
        if (headPos_ < head_.size()) {
            return Copy(head_, headPos_, buffer, size);
        }
        if (filled_ < filler_) {
            const std::size_t n = std::min(size, filler_ - filled_);
            std::fill_n(buffer, n, 'x');
            filled_ += n;
            return {InputChunk::Kind::Bytes, n};
        }
        if (tailPos_ < tail_.size()) {
            return Copy(tail_, tailPos_, buffer, size);
        }
        if (error_ != 0) {
            return {InputChunk::Kind::Failed, 0, error_};
        }
        return {InputChunk::Kind::End};
    }

  private:
    static InputChunk Copy(const std::string& text, std::size_t& pos, char* buffer,
                           std::size_t size) {
        const std::size_t n = text.copy(buffer, size, pos);
        pos += n;
        return {InputChunk::Kind::Bytes, n};
    }

    std::string head_;
    std::size_t piece_;
    std::size_t filler_;
    std::string tail_;
    int error_;
    std::size_t headPos_ = 0;
    std::size_t filled_ = 0;
    std::size_t tailPos_ = 0;
};

// Runs `nupika-lookup` with the arguments (the program name left out) on
// the input.
inline Outcome RunCompanion(const std::vector<std::string>& args, InputSource& in) {
    std::ostringstream out;
    std::ostringstream err;
    LookupStreams streams{in, out, err};
    const int status = RunLookup(args, streams);
    return {status, out.str(), err.str()};
}

}  // namespace testing_support
