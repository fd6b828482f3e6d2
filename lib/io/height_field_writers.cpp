/*
 * Turns one block of grid heights into CSV text, binary PLY or binary STL. WriteHeightField picks
 * the format, and each format fills one string buffer that Flush hands on to the MeshOutput
 * whenever it has grown to a block, then once more at the end. PLY and STL take their triangles
 * from the same EachTriangle walk, while their headers, written first, get their counts from
 * Cells, so the two must agree. Limits on counts are checked before the first byte is written.
 * Nothing here calls commit() on the output, so that is left to the caller.
 */
#include "io/height_field_writers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "cli/option_reader.h"

namespace calculator {
namespace {

using sweep::MeshOutput;
using sweep::WriteError;

// Written a block of about this many bytes at a time.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
// The largest value a 32-bit field holds: the highest vertex index in PLY, the highest triangle
// count in STL.
constexpr std::uint64_t kMaxCount = 0xffffffff;

// Shifting the value's bits, rather than copying its memory, gives the same bytes on a host of
// either byte order: a 16-bit 0x0102 goes out as 02 01. A one-byte type does not compile, since
// bit_cast needs equal sizes.
template <class T>
void PutLittleEndian(std::string& out, T value)
{
    using Bits =
        std::conditional_t<sizeof(T) == 8, std::uint64_t,
                           std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint16_t>>;
    const Bits bits = std::bit_cast<Bits>(value);
    for (std::size_t k = 0; k < sizeof(T); ++k)
        out.push_back(static_cast<char>(bits >> (8 * k) & 0xff));
}

// Keeps the buffer until it holds at least kBlockBytes, so it can run over by whatever the caller
// appended since the last call. A writer must end with `always` set, or the last partial block is
// lost.
void Flush(std::string& buffer, MeshOutput& output, bool always = false)
{
    if (!always && buffer.size() < kBlockBytes) return;
    output.write(buffer);
    buffer.clear();
}

// The node's place in z and design, from its grid indices, which count from the whole grid's
// origin and not the block's.
std::uint64_t Index(const HeightField& f, std::uint64_t i, std::uint64_t j)
{
    return (j - f.block.j0) * f.block.Width() + (i - f.block.i0);
}

// The cells' triangles, counter-clockwise seen from above, by their corners' indices in the
// block: (i, j), (i + 1, j), (i + 1, j + 1), then (i, j), (i + 1, j + 1), (i, j + 1).
template <class Triangle>
void EachTriangle(const HeightField& f, Triangle&& triangle)
{
    const machined::NodeBlock& b = f.block;
    // Testing j + 1 < j1, not j < j1 - 1, keeps the unsigned arithmetic from wrapping when j1 is
    // 0. A block one node wide or high gives no triangles.
    for (std::uint64_t j = b.j0; j + 1 < b.j1; ++j)
        for (std::uint64_t i = b.i0; i + 1 < b.i1; ++i) {
            const std::uint64_t a = Index(f, i, j), c = Index(f, i + 1, j + 1);
            triangle(a, Index(f, i + 1, j), c);
            triangle(a, c, Index(f, i, j + 1));
        }
}

// A block of 4 by 3 nodes has 3 * 2 = 6 cells, so 12 triangles. The test for fewer than 2 comes
// first because 0 - 1 would wrap to a huge unsigned count.
std::uint64_t Cells(const HeightField& f)
{
    return f.block.Width() < 2 || f.block.Height() < 2
               ? 0
               : (f.block.Width() - 1) * (f.block.Height() - 1);
}

void WritePly(const HeightField& f, MeshOutput& output)
{
    const std::uint64_t vertices = f.z.size(), faces = 2 * Cells(f);
    // Indices start at 0, so 4294967296 vertices still fit: the last one is 4294967295. The face
    // count is decimal text in the header and has no such limit.
    if (vertices > kMaxCount + 1)
        throw WriteError("more than 4294967296 nodes, beyond PLY's 32-bit indices");
    std::string out =
        "ply\n"
        "format binary_little_endian 1.0\n"
        "comment torus-silhouette cut\n"
        "element vertex " +
        std::to_string(vertices) +
        "\n"
        "property double x\n"
        "property double y\n"
        "property double z\n" +
        (f.design ? "property double deviation\n" : "") + "element face " + std::to_string(faces) +
        "\n"
        "property list uint8 uint32 vertex_indices\n"
        "end_header\n";
    const machined::NodeBlock& b = f.block;
    // Vertices go out in the order Index counts them, so the indices in the faces below point at
    // the right ones.
    for (std::uint64_t j = b.j0; j < b.j1; ++j) {
        const double y = f.grid.Y(j);
        for (std::uint64_t i = b.i0; i < b.i1; ++i) {
            const std::uint64_t n = Index(f, i, j);
            PutLittleEndian(out, f.grid.X(i));
            PutLittleEndian(out, y);
            PutLittleEndian(out, f.z[n]);
            if (f.design) {
                const double d = (*f.design)[n];
                // Where the design misses, one fixed NaN is written, so the bytes do not depend on
                // which NaN the design holds.
                PutLittleEndian(
                    out, std::isnan(d) ? std::numeric_limits<double>::quiet_NaN() : f.z[n] - d);
            }
            Flush(out, output);
        }
    }
    EachTriangle(f, [&](std::uint64_t p, std::uint64_t q, std::uint64_t r) {
        // Each face is its corner count in one byte, then three 32-bit indices: 13 bytes, as the
        // header's property list declares.
        out.push_back(3);
        for (std::uint64_t v : {p, q, r}) PutLittleEndian(out, static_cast<std::uint32_t>(v));
        Flush(out, output);
    });
    Flush(out, output, true);
}

void PutSingle(std::string& out, double v)
{
    // Written as a negated <= so that NaN, which fails every comparison, is refused along with
    // infinities and values too large.
    if (!(std::abs(v) <= std::numeric_limits<float>::max()))
        throw WriteError("a coordinate beyond single precision, which STL cannot hold");
    PutLittleEndian(out, static_cast<float>(v));
}

void WriteStl(const HeightField& f, MeshOutput& output)
{
    const std::uint64_t triangles = 2 * Cells(f);
    if (triangles > kMaxCount)
        throw WriteError("more than 4294967295 triangles, beyond what STL counts");
    std::string out = "binary STL, torus-silhouette cut";
    // The header is exactly 80 bytes, with the triangle count straight after it.
    out.resize(80, ' ');
    PutLittleEndian(out, static_cast<std::uint32_t>(triangles));
    // Undoes Index: in a block 3 nodes wide, n = 7 is column 7 % 3 = 1 and row 7 / 3 = 2, counted
    // from i0 and j0.
    auto corner = [&](std::uint64_t n, double& x, double& y) {
        x = f.grid.X(f.block.i0 + n % f.block.Width());
        y = f.grid.Y(f.block.j0 + n / f.block.Width());
    };
    EachTriangle(f, [&](std::uint64_t p, std::uint64_t q, std::uint64_t r) {
        double x[3], y[3];
        const double z[3] = {f.z[p], f.z[q], f.z[r]};
        corner(p, x[0], y[0]);
        corner(q, x[1], y[1]);
        corner(r, x[2], y[2]);
        const double ux = x[1] - x[0], uy = y[1] - y[0], uz = z[1] - z[0];
        const double vx = x[2] - x[0], vy = y[2] - y[0], vz = z[2] - z[0];
        // The cross product of the edges p to q and p to r, taken in double before rounding. A
        // flat cell of side 1 has edges (1, 0, 0) and (1, 1, 0), giving (0, 0, 1), upward.
        double n[3] = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A zero length leaves a zero normal instead of dividing by it.
        for (double& c : n) c = length > 0 ? c / length : 0;
        for (double c : n) PutSingle(out, c);
        for (int k = 0; k < 3; ++k) {
            PutSingle(out, x[k]);
            PutSingle(out, y[k]);
            PutSingle(out, z[k]);
        }
        // The two attribute bytes that end each record, making 12 * 4 + 2 = 50 bytes.
        PutLittleEndian(out, std::uint16_t{0});
        Flush(out, output);
    });
    Flush(out, output, true);
}

// The CSV rows of the block's rows j0 to j1 - 1.
void AppendRows(const HeightField& f, std::uint64_t j0, std::uint64_t j1, std::string& out)
{
    const machined::NodeBlock& b = f.block;
    for (std::uint64_t j = j0; j < j1; ++j) {
        const std::string y = Shortest(f.grid.Y(j));
        for (std::uint64_t i = b.i0; i < b.i1; ++i) {
            const std::uint64_t n = Index(f, i, j);
            out += Shortest(f.grid.X(i));
            out += ',';
            out += y;
            out += ',';
            out += Shortest(f.z[n]);
            if (f.design) {
                const double d = (*f.design)[n];
                out += ',';
                if (!std::isnan(d)) {
                    out += Shortest(d);
                    out += ',';
                    out += Shortest(f.z[n] - d);
                } else {
                    // With the comma already added above, this leaves both fields empty:
                    // "1,2,3,,".
                    out += ',';
                }
            }
            out += '\n';
        }
    }
}

}  // namespace

std::string HeightCsvHeader(bool design) { return design ? "x,y,z,design,deviation\n" : "x,y,z\n"; }

void AppendHeightCsvRows(const HeightField& f, std::string& out)
{
    AppendRows(f, f.block.j0, f.block.j1, out);
}

void WriteHeightField(HeightFieldFormat format, const HeightField& field, MeshOutput& output)
{
    switch (format) {
    case HeightFieldFormat::Csv: {
        std::string out = HeightCsvHeader(field.design != nullptr);
        for (std::uint64_t j = field.block.j0; j < field.block.j1; ++j) {
            // One row at a time, so the buffer holds about a block plus a row, however large the
            // field.
            AppendRows(field, j, j + 1, out);
            Flush(out, output);
        }
        Flush(out, output, true);
        return;
    }
    case HeightFieldFormat::Ply:
        WritePly(field, output);
        return;
    case HeightFieldFormat::Stl:
        WriteStl(field, output);
        return;
    }
}

}  // namespace calculator
