#pragma once

// Whether a command's output reached where it goes: the one check every command makes of its
// standard output, and the stream over a file descriptor that keeps the system's reason when a
// write fails (a full disk, a closed pipe), which the standard library's streams do not.

#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string>
#include <system_error>

namespace calculator {

// A stream buffer over an open file descriptor, a block at a time. The first failed write's
// reason stays, and after it nothing more is written.
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int fd);
    ~DescriptorBuffer() override;
    DescriptorBuffer(const DescriptorBuffer&) = delete;
    DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

    std::error_code error() const { return error_; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize size) override;
    int sync() override;

private:
    bool drain();
    bool put(const char* data, std::size_t size);

    int fd_;
    std::error_code error_;
    char block_[1 << 16];
};

// The process's standard output as the command-line fronts write it.
class StandardOutput {
public:
    StandardOutput();
    std::ostream& stream() { return stream_; }

private:
    DescriptorBuffer buffer_;
    std::ostream stream_;
};

// Flushes `out`. True where everything written to it reached its destination; else, the first
// time it is asked of that stream, "torus-silhouette: writing the standard output failed:
// REASON" on `err` (REASON the system's, where out's buffer keeps it), and false.
bool OutputReached(std::ostream& out, std::ostream& err);

// The sentence OutputReached writes, without its prefix, for a stream whose writes failed: with
// the reason its buffer keeps, else `fallbackErrno`'s where it is not 0. The failure counts as
// said.
std::string OutputFailure(std::ostream& out, int fallbackErrno = 0);

}  // namespace calculator
