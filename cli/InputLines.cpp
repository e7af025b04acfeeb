/*
 * Reads the companion's input. DescriptorInput waits on the input descriptor and, when one is
 * given, a stop descriptor, and returns one chunk for each call. InputLines pulls those chunks
 * into a 64 KiB buffer and cuts them into lines. pos_, end_, afterCr_ and ended_ carry over
 * between calls, so a line may run across several reads.
 */
#include "InputLines.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// Enough for many lines at once, so that a piped run makes few reads.
constexpr std::size_t kReadSize = 64 * 1024;

InputChunk Failed(int error) {
    return {InputChunk::Kind::Failed, 0, error};
}

}  // namespace

DescriptorInput::DescriptorInput(int input, int stop, std::function<void()> beforeWait)
    : input_(input), stop_(stop), beforeWait_(std::move(beforeWait)) {}

InputChunk DescriptorInput::Read(char* buffer, std::size_t size) {
    for (;;) {
        pollfd fds[2] = {{input_, POLLIN, 0}, {stop_, POLLIN, 0}};
        // With stop_ at -1 only the input is polled, and fds[1] is never looked at.
        const nfds_t count = stop_ >= 0 ? 2 : 1;
        // Input that is there already is read without waiting, and so
        // without handing on what has been written: a pipe run stays fast.
        int ready = ::poll(fds, count, 0);
        // The zero-timeout poll found nothing ready, so beforeWait_ runs once before the poll that
        // blocks.
        if (ready == 0) {
            beforeWait_();
            ready = ::poll(fds, count, -1);
        }
        if (ready < 0) {
            // A signal alone never ends the wait; only the stop descriptor does.
            if (errno == EINTR) {
                continue;
            }
            return Failed(errno);
        }
        // The stop is checked before the input, so when both are ready Stopped wins and pending
        // bytes stay unread.
        if (count == 2 && fds[1].revents != 0) {
            return {InputChunk::Kind::Stopped};
        }
        // Readable, at its end, or in error: read(2) tells which.
        const ssize_t got = ::read(input_, buffer, size);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
                continue;
            }
            return Failed(errno);
        }
        if (got == 0) {
            return {InputChunk::Kind::End};
        }
        return {InputChunk::Kind::Bytes, static_cast<std::size_t>(got)};
    }
}

InputLines::InputLines(InputSource& source) : source_(source), buffer_(kReadSize) {}

InputLines::Next InputLines::Read() {
    line_.clear();
    leftOut_ = 0;
    bool begun = false;
    for (;;) {
        if (pos_ == end_) {
            // A last line with no line end is still given: "abc" at the end yields Line "abc",
            // then End on the next call.
            if (ended_) {
                return begun ? Next::Line : Next::End;
            }
            const InputChunk chunk = source_.Read(buffer_.data(), buffer_.size());
            switch (chunk.kind) {
                case InputChunk::Kind::Bytes:
                    pos_ = 0;
                    end_ = chunk.size;
                    break;
                case InputChunk::Kind::End:
                    ended_ = true;
                    continue;
                case InputChunk::Kind::Stopped:
                    return Next::Stopped;
                case InputChunk::Kind::Failed:
                    error_ = chunk.error;
                    return Next::Failed;
            }
        }
        // Skips a "\n" that follows a "\r", even at the start of a new chunk, so "a\r\nb" gives
        // "a" and "b" with no empty line between.
        if (afterCr_) {
            afterCr_ = false;
            if (buffer_[pos_] == '\n') {
                ++pos_;
                continue;
            }
        }
        const char* const from = buffer_.data() + pos_;
        const char* const to = buffer_.data() + end_;
        const char* const lineEnd =
            std::find_if(from, to, [](char c) { return c == '\n' || c == '\r'; });
        Keep(from, static_cast<std::size_t>(lineEnd - from));
        begun = true;
        // No line end in this chunk, so the line goes on into the next read.
        if (lineEnd == to) {
            pos_ = end_;
            continue;
        }
        afterCr_ = *lineEnd == '\r';
        pos_ = static_cast<std::size_t>(lineEnd - buffer_.data()) + 1;
        return Next::Line;
    }
}

void InputLines::Keep(const char* bytes, std::size_t size) {
    // line_ never exceeds kLongestLine, so room cannot underflow. With 1000 bytes kept and 100
    // more coming, 24 are kept and 76 are added to leftOut_.
    const std::size_t room = kLongestLine - line_.size();
    const std::size_t kept = std::min(room, size);
    line_.append(bytes, kept);
    leftOut_ += size - kept;
}
