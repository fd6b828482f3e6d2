// The command lines' output: the format a name or an extension gives, and the -o file.
#include "io/output_file.h"

#include <filesystem>

#include "io/standard_output.h"

namespace calculator {

bool JsonFormat(const std::string& name)
{
    if (name != "text" && name != "json")
        throw InputError("unknown format '" + name + "' (text or json)");
    return name == "json";
}

std::string ExtensionOf(const std::string& path)
{
    // "mesh.PLY" gives ".PLY" and so "PLY"; "mesh." gives a lone dot and ".ply" no extension at
    // all, and both come back empty.
    const std::string ext = std::filesystem::path(path).extension().string();
    return ext.size() > 1 ? ext.substr(1) : std::string();
}

AtomicFileBuffer::AtomicFileBuffer(AtomicFile& file) : file_(file)
{
    setp(block_, block_ + sizeof block_);
}

bool AtomicFileBuffer::drain()
{
    const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
    // Rewinding the put area leaves the bytes in block_ intact for the write below; if that write
    // fails they are dropped, not offered again.
    setp(block_, block_ + sizeof block_);
    return !file_.write(block_, size);
}

AtomicFileBuffer::int_type AtomicFileBuffer::overflow(int_type c)
{
    if (!drain()) return traits_type::eof();
    // With eof there is no character to store, and not_eof returns a value that does not read as
    // failure.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int AtomicFileBuffer::sync() { return drain() ? 0 : -1; }

bool OutputFile::open(const std::string& path, std::ostream& out, std::ostream& err)
{
    // Set before the file is tried, so stream() has a target for an empty path and after a failed
    // open.
    sink_ = &out;
    if (path.empty()) return true;
    path_ = path;
    // The stream buffers: the file writes each block as it comes.
    if (const std::error_code reason = file_.open(path, 0)) {
        err << "torus-silhouette: cannot write " << path << ": " << reason.message() << '\n';
        return false;
    }
    sink_ = &stream_;
    return true;
}

bool OutputFile::finish(std::ostream& err)
{
    // For a file this sends the last partial block through sync() into file_, which has to happen
    // before the commit.
    sink_->flush();
    if (sink_ == &stream_) {
        if (const std::error_code reason = file_.commit()) {
            err << "torus-silhouette: writing " << path_ << " failed: " << reason.message() << '\n';
            return false;
        }
        return true;
    }
    return OutputReached(*sink_, err);
}

}  // namespace calculator
