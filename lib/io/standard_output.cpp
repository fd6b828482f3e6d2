// Standard output with the reason of a failed write, and the check every command makes of it.
#include "io/standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace calculator {

DescriptorBuffer::DescriptorBuffer(int fd) : fd_(fd) { setp(block_, block_ + sizeof block_); }

DescriptorBuffer::~DescriptorBuffer() { drain(); }

bool DescriptorBuffer::put(const char* data, std::size_t size)
{
    while (size > 0 && !error_) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            error_ = std::error_code(errno, std::system_category());
        } else {
            data += n;
            size -= static_cast<std::size_t>(n);
        }
    }
    return !error_;
}

bool DescriptorBuffer::drain()
{
    const auto size = static_cast<std::size_t>(pptr() - pbase());
    setp(block_, block_ + sizeof block_);
    return put(block_, size);
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c)
{
    if (!drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize DescriptorBuffer::xsputn(const char* data, std::streamsize size)
{
    // What fits goes into the block; a larger piece goes straight through once the block is out.
    if (size <= epptr() - pptr()) {
        std::memcpy(pptr(), data, static_cast<std::size_t>(size));
        pbump(static_cast<int>(size));
        return size;
    }
    if (!drain() || !put(data, static_cast<std::size_t>(size))) return 0;
    return size;
}

int DescriptorBuffer::sync() { return drain() ? 0 : -1; }

StandardOutput::StandardOutput() : buffer_(STDOUT_FILENO), stream_(&buffer_) {}

namespace {

// Marks a stream whose failure has been said, so that it is said once.
int SaidIndex()
{
    static const int index = std::ios_base::xalloc();
    return index;
}

}  // namespace

std::string OutputFailure(std::ostream& out, int fallbackErrno)
{
    out.iword(SaidIndex()) = 1;
    const auto* buffer = dynamic_cast<const DescriptorBuffer*>(out.rdbuf());
    if (buffer && buffer->error())
        return "writing the standard output failed: " + buffer->error().message();
    if (fallbackErrno != 0)
        return "writing the output failed: " + std::generic_category().message(fallbackErrno);
    return "writing the output failed";
}

bool OutputReached(std::ostream& out, std::ostream& err)
{
    out.flush();
    if (out) return true;
    if (out.iword(SaidIndex()) == 0) err << "torus-silhouette: " << OutputFailure(out) << '\n';
    return false;
}

}  // namespace calculator
