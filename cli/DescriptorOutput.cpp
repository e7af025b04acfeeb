/*
 * Gathers stream output in a 64 KiB buffer and writes it to a file descriptor when the buffer
 * fills, on sync and on destruction; after one failed write it writes nothing more and reports
 * failure.
 */
#include "DescriptorOutput.h"

#include "platform/PosixFile.h"

namespace {

// Enough for many answers at once, so that a piped run makes few writes.
constexpr std::size_t kBufferSize = 64 * 1024;

}  // namespace

DescriptorOutput::DescriptorOutput(int fd) : fd_(fd), buffer_(kBufferSize) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

DescriptorOutput::~DescriptorOutput() {
    Drain();
}

bool DescriptorOutput::Drain() {
    // Once a write has failed, the buffered bytes are dropped unwritten, but the buffer is still
    // reset so that later output has room.
    if (!failed_ && WriteAll(fd_, {pbase(), static_cast<std::size_t>(pptr() - pbase())}) != 0) {
        failed_ = true;
    }
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return !failed_;
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type c) {
    if (!Drain()) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int DescriptorOutput::sync() {
    return Drain() ? 0 : -1;
}
