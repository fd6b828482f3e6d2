// PLY and STL: binary little-endian, their counts in a header before the data, patched in at
// the end of a file or held back with the data on a stream.
#include "io/ply_stl_writers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace sweep {

using calculator::MeshChunk;
using calculator::MeshVertex;

namespace {

// Little-endian bytes of a number, whatever the machine's order.
template <class T>
void PutLittleEndian(std::string& out, T value)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(bytes, bytes + sizeof(T));
    out.append(bytes, sizeof(T));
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
        out.reserve(chunk.triangles.size() * kFacetBytes);
        for (const auto& t : chunk.triangles) {
            std::array<std::array<double, 3>, 3> p;
            for (std::size_t k = 0; k < 3; ++k) {
                const swept::Vec3& v = chunk.vertices[t[k]].point;
                p[k] = {Single(v.x), Single(v.y), Single(v.z)};
            }
            // The facet as single precision holds it: its normal from those corners, so that a
            // reader finds the one it computes; a sliver that rounding turned over is turned back
            // to the side of the cutter's normals, one that it flattened is left out.
            std::array<double, 3> n = Cross(p[0], p[1], p[2]);
            double side = 0;
            for (std::uint32_t i : t) {
                const swept::Vec3& m = chunk.vertices[i].normal;
                side += n[0] * m.x + n[1] * m.y + n[2] * m.z;
            }
            if (side < 0) {
                std::swap(p[1], p[2]);
                n = Cross(p[0], p[1], p[2]);
            }
            const double scale = std::max({std::abs(n[0]), std::abs(n[1]), std::abs(n[2])});
            if (!(scale > 0)) continue;
            const double x = n[0] / scale, y = n[1] / scale, z = n[2] / scale;
            const double length = std::sqrt(x * x + y * y + z * z);
            for (double v : {x / length, y / length, z / length}) PutSingle(out, v);
            for (const auto& corner : p)
                for (double v : corner) PutSingle(out, v);
            PutLittleEndian(out, std::uint16_t{0});
        }
    }

    void write(const MeshChunk& chunk) override
    {
        const std::size_t facets = chunk.encoded.size() / kFacetBytes;
        if (triangleCount_ + facets > kMaxIndex)
            throw WriteError("more than 4294967295 triangles, beyond what STL counts");
        triangles_.write(chunk.encoded);
        triangleCount_ += facets;
    }

    void finish() override
    {
        std::string header = Header().substr(0, 80);
        PutLittleEndian(header, static_cast<std::uint32_t>(triangleCount_));
        triangles_.finish(header, 80, nullptr);
    }

private:
    static constexpr std::size_t kFacetBytes = 50;

    static std::string Header()
    {
        std::string header = "binary STL, torus-silhouette sweep";
        header.resize(80, ' ');
        header.append(4, '\0');
        return header;
    }

    // A coordinate as single precision holds it, refused where it cannot.
    static double Single(double v)
    {
        if (!(std::abs(v) <= std::numeric_limits<float>::max()))
            throw WriteError("a coordinate beyond single precision, which STL cannot hold");
        return static_cast<float>(v);
    }

    static void PutSingle(std::string& out, double v)
    {
        PutLittleEndian(out, static_cast<float>(v));
    }

    static std::array<double, 3> Cross(const std::array<double, 3>& a,
                                       const std::array<double, 3>& b,
                                       const std::array<double, 3>& c)
    {
        const double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
        const double vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
        return {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
    }

    CountsFirst triangles_;
    std::uint64_t triangleCount_ = 0;
};

}  // namespace

std::unique_ptr<MeshWriter> MakePlyWriter(MeshOutput& output)
{
    return std::make_unique<PlyWriter>(output);
}

std::unique_ptr<MeshWriter> MakeStlWriter(MeshOutput& output)
{
    return std::make_unique<StlWriter>(output);
}

}  // namespace sweep
