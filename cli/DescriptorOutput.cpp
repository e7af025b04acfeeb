#include "DescriptorOutput.h"

#include <unistd.h>

#include <cerrno>

namespace {

// Enough for many answers at once, so that a piped run makes few writes.
constexpr std::size_t kBufferSize = 64 * 1024;

}  // namespace

DescriptorOutput::DescriptorOutput(int fd, std::function<bool()> stopped)
    : fd_(fd), stopped_(std::move(stopped)), buffer_(kBufferSize) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

DescriptorOutput::~DescriptorOutput() {
    Drain();
}

bool DescriptorOutput::Drain() {
    const char* p = pbase();
    const char* const end = pptr();
    while (!failed_ && p < end) {
        const ssize_t put = ::write(fd_, p, static_cast<std::size_t>(end - p));
        if (put >= 0) {
            p += put;
        } else if (errno != EINTR || stopped_()) {
            failed_ = true;
        }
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
