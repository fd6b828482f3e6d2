// The mesh writers' destinations (a file by name, a stream) and their scratch files.
#include "io/mesh_output.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "io/standard_output.h"

namespace sweep {

namespace {

constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

// The system's words for errno, or for EIO where a failure set none.
std::string Reason(int error) { return std::generic_category().message(error != 0 ? error : EIO); }

}  // namespace

Spool::Spool()
{
    std::error_code ec;
    std::string name = (std::filesystem::temp_directory_path(ec) / "torus-silhouette-XXXXXX");
    // Cuts off the slash and the 23 characters of the name's pattern, leaving the folder for the
    // messages.
    folder_ = name.substr(0, name.size() - 24);
    file_ = calculator::MakeUniqueFile(name, kBufferBytes);
    if (!file_) throw WriteError("cannot make a scratch file in " + folder_ + ": " + Reason(errno));
    // With its name gone the file lives on through the open handle, and its space is freed when
    // that closes, even if the program dies.
    unlink(name.c_str());
}

Spool::~Spool() { std::fclose(file_); }

void Spool::write(const char* data, std::size_t size)
{
    if (size > 0 && std::fwrite(data, 1, size, file_) != size)
        throw WriteError("writing a scratch file in " + folder_ + " failed: " + Reason(errno));
}

// Leaves the position at the end of the data. Blocks already passed to `to` are not taken back if
// a later read fails.
void Spool::copyTo(const std::function<void(const char*, std::size_t)>& to)
{
    // The flush writes what the buffer held: a full disk shows here.
    if (std::fflush(file_) != 0)
        throw WriteError("writing a scratch file in " + folder_ + " failed: " + Reason(errno));
    if (std::fseek(file_, 0, SEEK_SET) != 0)
        throw WriteError("reading back a scratch file failed: " + Reason(errno));
    std::vector<char> buffer(kBufferBytes);
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file_);
        if (got > 0) to(buffer.data(), got);
        // A short read means the end or an error, told apart after the loop. A file of exactly one
        // buffer takes a second read of 0 bytes, for which `to` is not called.
        if (got < buffer.size()) break;
    }
    if (std::ferror(file_))
        throw WriteError("reading back a scratch file failed: " + Reason(errno));
}

MeshOutput::MeshOutput(const std::string& path) : path_(path)
{
    if (const std::error_code reason = file_.open(path, kBufferBytes))
        throw WriteError("cannot write " + path + ": " + reason.message());
}

MeshOutput::MeshOutput(std::ostream& stream) : stream_(&stream) {}

void MeshOutput::failed(const std::error_code& reason) const
{
    throw WriteError("writing " + path_ + " failed: " + reason.message());
}

// Does not throw: the first failure's errno is kept for commit(), and later failures do not
// replace it.
void MeshOutput::toStream(const char* data, std::size_t size)
{
    // The stream's own failure keeps no reason: errno holds it just after the call that failed.
    errno = 0;
    stream_->write(data, static_cast<std::streamsize>(size));
    if (!*stream_ && streamError_ == 0) streamError_ = errno != 0 ? errno : EIO;
}

void MeshOutput::write(const char* data, std::size_t size)
{
    if (stream_)
        toStream(data, size);
    else if (const std::error_code reason = file_.write(data, size); reason && !file_.inPlace())
        failed(reason);
}

void MeshOutput::writeAt(long long offset, std::string_view bytes)
{
    // Bytes already sent in order cannot be gone back to, so a stream or a file in place is
    // refused before anything is written.
    if (!seekable()) failed(std::make_error_code(std::errc::invalid_seek));
    if (const std::error_code reason = file_.writeAt(offset, bytes)) failed(reason);
}

void MeshOutput::append(Spool& spool)
{
    // Goes through write(), so the spool's bytes land after those already written and failures are
    // treated the same way.
    spool.copyTo([&](const char* data, std::size_t size) { write(data, size); });
}

void MeshOutput::commit()
{
    if (stream_) {
        errno = 0;
        // Bytes still in the stream's own buffer may fail only now, so the flush comes before the
        // check of streamError_.
        stream_->flush();
        if (!*stream_ && streamError_ == 0) streamError_ = errno != 0 ? errno : EIO;
        if (streamError_ != 0) throw WriteError(calculator::OutputFailure(*stream_, streamError_));
        return;
    }
    if (const std::error_code reason = file_.commit()) failed(reason);
}

}  // namespace sweep
