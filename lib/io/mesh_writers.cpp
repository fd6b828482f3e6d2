#include "io/mesh_writers.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <vector>

namespace sweep {

using calculator::MeshChunk;
using calculator::MeshVertex;

std::optional<MeshFormat> MeshFormatByName(std::string_view name)
{
    return calculator::FormatNamed(name, kMeshFormatNames);
}

namespace {

constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

std::FILE* OpenTemporary(std::string& name)
{
    const int fd = mkstemp(name.data());
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "w+b");
    if (!file) {
        close(fd);
        unlink(name.c_str());
        return nullptr;
    }
    std::setvbuf(file, nullptr, _IOFBF, kBufferBytes);
    return file;
}

void CopyFile(std::FILE* from, const std::function<void(const char*, std::size_t)>& to)
{
    if (std::fflush(from) != 0 || std::fseek(from, 0, SEEK_SET) != 0)
        throw WriteError("reading back a scratch file failed");
    std::vector<char> buffer(kBufferBytes);
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), from);
        if (got > 0) to(buffer.data(), got);
        if (got < buffer.size()) break;
    }
    if (std::ferror(from)) throw WriteError("reading back a scratch file failed");
}

// Little-endian bytes of a number, whatever the machine's order.
template <class T>
void PutLittleEndian(std::string& out, T value)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(bytes, bytes + sizeof(T));
    out.append(bytes, sizeof(T));
}

// The shortest text that reads back as the same double.
void PutNumber(std::string& out, double v)
{
    char text[32];
    out.append(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// The numbers' shortest texts with `separator` between them.
void PutNumbers(std::string& out, std::initializer_list<double> values, char separator)
{
    bool first = true;
    for (double v : values) {
        if (!first) out += separator;
        PutNumber(out, v);
        first = false;
    }
}

template <class Int>
void PutInteger(std::string& out, Int v)
{
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, v).ptr);
}

constexpr std::uint64_t kMaxIndex = std::numeric_limits<std::uint32_t>::max();

// What a format that gives its counts before its data writes them through: to a file, the header
// with its counts yet unknown first and the counts patched in at the end; to a stream, which
// cannot be patched, the data held in a spool until the whole header can go first.
class CountsFirst {
public:
    CountsFirst(MeshOutput& output, const std::string& placeholder) : output_(output)
    {
        if (output_.seekable())
            output_.write(placeholder);
        else
            held_.emplace();
    }

    // The data that follows the header.
    void write(std::string_view bytes)
    {
        if (held_)
            held_->write(bytes);
        else
            output_.write(bytes);
    }

    // `header`, its counts now known, is the same bytes as the placeholder from `patchFrom` on;
    // `tail` (none if null) comes after all the data.
    void finish(const std::string& header, std::size_t patchFrom, Spool* tail)
    {
        if (held_) {
            output_.write(header);
            output_.append(*held_);
            if (tail) output_.append(*tail);
        } else {
            if (tail) output_.append(*tail);
            output_.writeAt(static_cast<long long>(patchFrom), header.substr(patchFrom));
        }
    }

private:
    MeshOutput& output_;
    std::optional<Spool> held_;
};

// PLY: the header's counts are written 20 digits wide, so that a file's can be patched in place.
class PlyWriter : public MeshWriter {
public:
    explicit PlyWriter(MeshOutput& output) : vertices_(output, Header()) {}

    void encode(MeshChunk& chunk) const override
    {
        std::string& out = chunk.encoded;
        out.reserve(chunk.vertexCount * 61);
        for (const MeshVertex& v : chunk.vertices) {
            for (double c : {v.point.x, v.point.y, v.point.z, v.normal.x, v.normal.y, v.normal.z})
                PutLittleEndian(out, c);
            PutLittleEndian(out, v.move);
            PutLittleEndian(out, v.tau);
            PutLittleEndian(out, static_cast<std::uint8_t>(v.part));
        }
    }

    void write(const MeshChunk& chunk) override
    {
        if (vertexCount_ + chunk.vertexCount > kMaxIndex + 1)
            throw WriteError("more than 4294967296 vertices, beyond PLY's 32-bit indices");
        vertices_.write(chunk.encoded);
        faceBytes_.clear();
        const auto base = static_cast<std::uint32_t>(vertexCount_);
        for (const auto& t : chunk.triangles) {
            faceBytes_.push_back(3);
            for (std::uint32_t i : t) PutLittleEndian(faceBytes_, base + i);
        }
        faces_.write(faceBytes_);
        vertexCount_ += chunk.vertexCount;
        faceCount_ += chunk.triangles.size();
    }

    void finish() override { vertices_.finish(Header(), 0, &faces_); }

private:
    // The same bytes on a stream as in a file.
    std::string Header() const
    {
        const auto count = [&](std::uint64_t n) {
            std::string text = std::to_string(n);
            text.insert(0, 20 - text.size(), '0');
            return text;
        };
        return "ply\n"
               "format binary_little_endian 1.0\n"
               "comment torus-silhouette sweep\n"
               "element vertex " +
               count(vertexCount_) +
               "\n"
               "property double x\n"
               "property double y\n"
               "property double z\n"
               "property double nx\n"
               "property double ny\n"
               "property double nz\n"
               "property uint32 move\n"
               "property double tau\n"
               "property uint8 part\n"
               "element face " +
               count(faceCount_) +
               "\n"
               "property list uint8 uint32 vertex_indices\n"
               "end_header\n";
    }

    std::uint64_t vertexCount_ = 0, faceCount_ = 0;  // before the header that counts them
    CountsFirst vertices_;
    Spool faces_;  // always: they come after every vertex
    std::string faceBytes_;
};

// STL: an 80-byte header, the count of triangles, then each with its normal.
class StlWriter : public MeshWriter {
public:
    explicit StlWriter(MeshOutput& output) : triangles_(output, Header()) {}

    void encode(MeshChunk& chunk) const override
    {
        std::string& out = chunk.encoded;
        out.reserve(chunk.triangles.size() * 50);
        for (const auto& t : chunk.triangles) {
            const swept::Vec3 &a = chunk.vertices[t[0]].point, &b = chunk.vertices[t[1]].point,
                              &c = chunk.vertices[t[2]].point;
            for (double v : Normal(chunk, t)) PutSingle(out, v);
            for (const swept::Vec3* p : {&a, &b, &c})
                for (double v : {p->x, p->y, p->z}) PutSingle(out, v);
            PutLittleEndian(out, std::uint16_t{0});
        }
    }

    void write(const MeshChunk& chunk) override
    {
        if (triangleCount_ + chunk.triangles.size() > kMaxIndex)
            throw WriteError("more than 4294967295 triangles, beyond what STL counts");
        triangles_.write(chunk.encoded);
        triangleCount_ += chunk.triangles.size();
    }

    void finish() override
    {
        std::string header = Header().substr(0, 80);
        PutLittleEndian(header, static_cast<std::uint32_t>(triangleCount_));
        triangles_.finish(header, 80, nullptr);
    }

private:
    static std::string Header()
    {
        std::string header = "binary STL, torus-silhouette sweep";
        header.resize(80, ' ');
        header.append(4, '\0');
        return header;
    }

    static void PutSingle(std::string& out, double v)
    {
        if (!(std::abs(v) <= std::numeric_limits<float>::max()))
            throw WriteError("a coordinate beyond single precision, which STL cannot hold");
        PutLittleEndian(out, static_cast<float>(v));
    }

    // The facet's own normal, turned to the side of the cutter's outward normals at its
    // corners; their mean where the facet has no area.
    static std::array<double, 3> Normal(const MeshChunk& chunk,
                                        const std::array<std::uint32_t, 3>& t)
    {
        const swept::Vec3 &a = chunk.vertices[t[0]].point, &b = chunk.vertices[t[1]].point,
                          &c = chunk.vertices[t[2]].point;
        const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        std::array<double, 3> n{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
        std::array<double, 3> mean{0, 0, 0};
        for (std::uint32_t i : t) {
            mean[0] += chunk.vertices[i].normal.x;
            mean[1] += chunk.vertices[i].normal.y;
            mean[2] += chunk.vertices[i].normal.z;
        }
        if (n[0] * mean[0] + n[1] * mean[1] + n[2] * mean[2] < 0)
            for (double& v : n) v = -v;
        for (const auto& w : {n, mean}) {
            const double scale = std::max({std::abs(w[0]), std::abs(w[1]), std::abs(w[2])});
            if (!(scale > 0) || !std::isfinite(scale)) continue;
            const double x = w[0] / scale, y = w[1] / scale, z = w[2] / scale;
            const double length = std::sqrt(x * x + y * y + z * z);
            return {x / length, y / length, z / length};
        }
        return {0, 0, 0};
    }

    CountsFirst triangles_;
    std::uint64_t triangleCount_ = 0;
};

// A format with nothing to count first: its first line, then each chunk's bytes as they come.
class InOrderWriter : public MeshWriter {
public:
    InOrderWriter(MeshOutput& output, std::string_view firstLine) : output_(output)
    {
        output_.write(firstLine);
    }

    void write(const MeshChunk& chunk) override { output_.write(chunk.encoded); }
    void finish() override {}

protected:
    MeshOutput& output_;
};

// OBJ: each chunk's vertices, then its faces by 1-based index.
class ObjWriter : public InOrderWriter {
public:
    explicit ObjWriter(MeshOutput& output) : InOrderWriter(output, "# torus-silhouette sweep\n") {}

    void encode(MeshChunk& chunk) const override
    {
        std::string& out = chunk.encoded;
        out.reserve(chunk.vertexCount * 120);  // two lines of three shortest doubles
        for (const MeshVertex& v : chunk.vertices) {
            out += "v ";
            PutNumbers(out, {v.point.x, v.point.y, v.point.z}, ' ');
            out += "\nvn ";
            PutNumbers(out, {v.normal.x, v.normal.y, v.normal.z}, ' ');
            out += '\n';
        }
    }

    void write(const MeshChunk& chunk) override
    {
        InOrderWriter::write(chunk);
        faceText_.clear();
        for (const auto& t : chunk.triangles) {
            faceText_ += 'f';
            for (std::uint32_t i : t) {
                const std::uint64_t index = vertexCount_ + i + 1;
                faceText_ += ' ';
                PutInteger(faceText_, index);
                faceText_ += "//";
                PutInteger(faceText_, index);
            }
            faceText_ += '\n';
        }
        output_.write(faceText_);
        vertexCount_ += chunk.vertexCount;
    }

private:
    std::string faceText_;
    std::uint64_t vertexCount_ = 0;
};

// CSV: the vertices only, a header line first.
class CsvWriter : public InOrderWriter {
public:
    explicit CsvWriter(MeshOutput& output) : InOrderWriter(output, "x,y,z,nx,ny,nz,move,tau,part\n")
    {
    }

    void encode(MeshChunk& chunk) const override
    {
        std::string& out = chunk.encoded;
        out.reserve(chunk.vertexCount * 140);  // seven shortest doubles and two integers
        for (const MeshVertex& v : chunk.vertices) {
            PutNumbers(out, {v.point.x, v.point.y, v.point.z, v.normal.x, v.normal.y, v.normal.z},
                       ',');
            out += ',';
            PutInteger(out, v.move);
            out += ',';
            PutNumber(out, v.tau);
            out += ',';
            PutInteger(out, static_cast<unsigned>(v.part));
            out += '\n';
        }
    }
};

}  // namespace

Spool::Spool()
{
    std::error_code ec;
    std::string name = (std::filesystem::temp_directory_path(ec) / "torus-silhouette-XXXXXX");
    file_ = OpenTemporary(name);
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

void Spool::copyTo(std::FILE* out)
{
    CopyFile(file_, [&](const char* data, std::size_t size) {
        if (std::fwrite(data, 1, size, out) != size) throw WriteError("writing the output failed");
    });
}

void Spool::copyTo(std::ostream& out)
{
    CopyFile(file_, [&](const char* data, std::size_t size) {
        out.write(data, static_cast<std::streamsize>(size));
    });
}

MeshOutput::MeshOutput(const std::string& path) : path_(path), temporary_(path + ".XXXXXX")
{
    // Renaming onto a link would replace the link (as root, /dev/stdout itself), and a device
    // or a pipe cannot be replaced at all: those are written in place, in order.
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
    if (std::filesystem::is_symlink(status) ||
        (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))) {
        device_.open(path, std::ios::binary);
        if (!device_) throw WriteError("cannot write " + path);
        stream_ = &device_;
        return;
    }
    file_ = OpenTemporary(temporary_);
    if (!file_) throw WriteError("cannot write " + path);
}

MeshOutput::MeshOutput(std::ostream& stream) : stream_(&stream) {}

MeshOutput::~MeshOutput()
{
    if (file_) {
        std::fclose(file_);
        unlink(temporary_.c_str());
    }
}

void MeshOutput::write(const char* data, std::size_t size)
{
    if (file_) {
        if (size > 0 && std::fwrite(data, 1, size, file_) != size)
            throw WriteError("writing " + path_ + " failed (is the disk full?)");
    } else {
        stream_->write(data, static_cast<std::streamsize>(size));
    }
}

void MeshOutput::writeAt(long long offset, std::string_view bytes)
{
    if (!file_ || std::fflush(file_) != 0 || fseeko(file_, offset, SEEK_SET) != 0)
        throw WriteError("writing " + path_ + " failed");
    write(bytes);
    if (std::fflush(file_) != 0 || fseeko(file_, 0, SEEK_END) != 0)
        throw WriteError("writing " + path_ + " failed");
}

void MeshOutput::append(Spool& spool)
{
    if (file_)
        spool.copyTo(file_);
    else
        spool.copyTo(*stream_);
}

void MeshOutput::commit()
{
    if (file_) {
        const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
        // mkstemp makes the file readable by its owner only; a mesh is an ordinary file.
        const mode_t mask = umask(0);
        umask(mask);
        const bool kept = flushed && fchmod(fileno(file_), 0666 & ~mask) == 0;
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        if (!kept || !closed || std::rename(temporary_.c_str(), path_.c_str()) != 0) {
            unlink(temporary_.c_str());
            throw WriteError("writing " + path_ + " failed");
        }
        return;
    }
    stream_->flush();
    if (!*stream_) throw WriteError("writing the output failed");
}

std::unique_ptr<MeshWriter> MeshWriter::Make(MeshFormat format, MeshOutput& output)
{
    switch (format) {
    case MeshFormat::Ply:
        return std::make_unique<PlyWriter>(output);
    case MeshFormat::Stl:
        return std::make_unique<StlWriter>(output);
    case MeshFormat::Obj:
        return std::make_unique<ObjWriter>(output);
    case MeshFormat::Csv:
        break;
    }
    return std::make_unique<CsvWriter>(output);
}

}  // namespace sweep
