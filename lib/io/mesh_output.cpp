// The mesh writers' destinations (a file by name, a stream) and their scratch files.
#include "io/mesh_output.h"

#include <unistd.h>

#include <filesystem>
#include <vector>

namespace sweep {

namespace {

constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

}  // namespace

Spool::Spool()
{
    std::error_code ec;
    std::string name = (std::filesystem::temp_directory_path(ec) / "torus-silhouette-XXXXXX");
    file_ = calculator::MakeUniqueFile(name, kBufferBytes);
    if (!file_)
        throw WriteError("cannot make a scratch file in " + name.substr(0, name.size() - 24));
    unlink(name.c_str());
}

Spool::~Spool() { std::fclose(file_); }

void Spool::write(const char* data, std::size_t size)
{
    if (size > 0 && std::fwrite(data, 1, size, file_) != size)
        throw WriteError("writing a scratch file failed (is the disk full?)");
}

void Spool::copyTo(const std::function<void(const char*, std::size_t)>& to)
{
    if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0)
        throw WriteError("reading back a scratch file failed");
    std::vector<char> buffer(kBufferBytes);
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file_);
        if (got > 0) to(buffer.data(), got);
        if (got < buffer.size()) break;
    }
    if (std::ferror(file_)) throw WriteError("reading back a scratch file failed");
}

MeshOutput::MeshOutput(const std::string& path) : path_(path)
{
    if (file_.open(path, kBufferBytes)) throw WriteError("cannot write " + path);
}

MeshOutput::MeshOutput(std::ostream& stream) : stream_(&stream) {}

void MeshOutput::write(const char* data, std::size_t size)
{
    if (stream_)
        stream_->write(data, static_cast<std::streamsize>(size));
    else if (file_.write(data, size) && !file_.inPlace())
        throw WriteError("writing " + path_ + " failed (is the disk full?)");
}

void MeshOutput::writeAt(long long offset, std::string_view bytes)
{
    if (!seekable() || file_.writeAt(offset, bytes))
        throw WriteError("writing " + path_ + " failed");
}

void MeshOutput::append(Spool& spool)
{
    spool.copyTo([&](const char* data, std::size_t size) {
        if (stream_)
            stream_->write(data, static_cast<std::streamsize>(size));
        else if (file_.write(data, size) && !file_.inPlace())
            throw WriteError("writing the output failed");
    });
}

void MeshOutput::commit()
{
    if (stream_) {
        stream_->flush();
        if (!*stream_) throw WriteError("writing the output failed");
        return;
    }
    const bool inPlace = file_.inPlace();
    if (file_.commit())
        throw WriteError(inPlace ? "writing the output failed" : "writing " + path_ + " failed");
}

}  // namespace sweep
