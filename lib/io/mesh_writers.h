#pragma once

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "io/output_file.h"
#include "toolpath/path_sweep.h"

namespace sweep {

// The swept surface's file formats. PLY: binary little-endian, the vertices with x y z nx ny nz
// (float64), move (uint32), tau (float64) and part (uint8), the faces as vertex_indices; STL:
// binary; OBJ: v, vn and f lines; CSV: the vertices under the PLY's property names.
enum class MeshFormat { Ply, Stl, Obj, Csv };

inline constexpr std::pair<std::string_view, MeshFormat> kMeshFormatNames[] = {
    {"ply", MeshFormat::Ply},
    {"stl", MeshFormat::Stl},
    {"obj", MeshFormat::Obj},
    {"csv", MeshFormat::Csv}};

std::optional<MeshFormat> MeshFormatByName(std::string_view name);

// Writing failed (a full disk, a file that cannot be made) or the surface does not fit the
// format (more vertices than 32-bit indices reach, a coordinate beyond single precision in STL).
class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A scratch file, deleted as soon as it is made: what a format that gives its counts first holds
// until the counts are known.
class Spool {
public:
    Spool();  // in the temporary directory
    ~Spool();
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    void write(const char* data, std::size_t size);
    void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }
    // Everything written, from the start, to `out`.
    void copyTo(std::FILE* out);
    void copyTo(std::ostream& out);

private:
    std::FILE* file_;
};

// Where a mesh goes: a file, written under a temporary name beside it and renamed into place
// once whole (so that a failed run leaves no partial file), or a stream such as standard output,
// which only ever sees a whole file's bytes in order.
class MeshOutput {
public:
    // A file; a link, a device or a pipe by name (/dev/stdout), which renaming would replace or
    // cannot, is written in place, in order, as a stream is.
    explicit MeshOutput(const std::string& path);
    explicit MeshOutput(std::ostream& stream);  // a stream, written in order only
    ~MeshOutput();                              // a file not committed is removed
    MeshOutput(const MeshOutput&) = delete;
    MeshOutput& operator=(const MeshOutput&) = delete;

    bool seekable() const { return file_ != nullptr; }
    void write(const char* data, std::size_t size);
    void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }
    void writeAt(long long offset, std::string_view bytes);  // a file only
    void append(Spool& spool);
    void commit();  // flushes, and renames a file into place

private:
    std::string path_, temporary_;
    std::FILE* file_ = nullptr;
    std::ofstream device_;
    std::ostream* stream_ = nullptr;
};

// Turns the chunks of a sweep into a format's bytes: encode() on the jobs' threads, write() in
// the path's order (it needs the chunk's triangles and vertexCount, not its vertices), finish()
// once at the end. Memory does not grow with the path: what must come
// after something not yet known (PLY's faces after every vertex, counts before the data on a
// stream) waits in a spool.
class MeshWriter {
public:
    virtual ~MeshWriter() = default;
    virtual void encode(calculator::MeshChunk& chunk) const = 0;
    virtual void write(const calculator::MeshChunk& chunk) = 0;
    virtual void finish() = 0;

    static std::unique_ptr<MeshWriter> Make(MeshFormat format, MeshOutput& output);
};

}  // namespace sweep
