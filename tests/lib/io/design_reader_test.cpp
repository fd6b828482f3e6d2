// The design reader: one small mesh written out here in every form the readers take (binary and
// ASCII STL, PLY in text and both byte orders, OBJ with its index forms), each read back to the
// same triangles; and what each refuses, with the line or byte it names.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "io/design_reader.h"

namespace {

using calculator::DesignError;
using calculator::DesignFormat;
using calculator::ReadDesign;
using machined::Triangle;
using swept::Vec3;

// A square of side 2 at z = 1 and a slanted triangle beside it: two shared corners, a quad.
const std::vector<Vec3> kCorners = {{0, 0, 1}, {2, 0, 1}, {2, 2, 1}, {0, 2, 1}, {3, 1, 0.5}};
// Indices into kCorners, counted from 0 as PLY does; the OBJ text below has to count from 1.
const std::vector<std::vector<int>> kFaces = {{0, 1, 2, 3}, {1, 4, 2}};

// The quad 0 1 2 3 is split as a fan from its first corner, into 0 1 2 and 0 2 3. Order and
// starting corner matter, since ExpectSame compares position by position.
std::vector<Triangle> Expected()
{
    const auto& v = kCorners;
    return {{v[0], v[1], v[2]}, {v[0], v[2], v[3]}, {v[1], v[4], v[2]}};
}

// Gathers the triangles in the order the reader hands them over, and checks on every use that the
// count it returns agrees with the number of calls.
std::vector<Triangle> Read(const std::string& bytes, DesignFormat format)
{
    std::istringstream in(bytes);
    std::vector<Triangle> got;
    const std::size_t count = ReadDesign(in, format, [&](const Triangle& t) { got.push_back(t); });
    EXPECT_EQ(count, got.size());
    return got;
}

// Compares coordinates exactly. That works because each one in kCorners is held without loss both
// by a float and by the six decimals of std::to_string; a new corner at 0.1 would come back
// changed from the binary forms.
void ExpectSame(const std::vector<Triangle>& got, const std::vector<Triangle>& want)
{
    // Must stop here on a difference, as the loop indexes `want` by the size of `got`.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].a, want[k].a) << k;
        EXPECT_EQ(got[k].b, want[k].b) << k;
        EXPECT_EQ(got[k].c, want[k].c) << k;
    }
}

template <class T>
void Put(std::string& out, T value, bool big = false)
{
    using Bits = std::conditional_t<
        sizeof(T) == 8, std::uint64_t,
        std::conditional_t<sizeof(T) == 4, std::uint32_t,
                           std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint8_t>>>;
    // Shifting needs an unsigned integer, so the value's bytes are taken over unchanged into one
    // of the same size. A type of any other size than 1, 2, 4 or 8 does not compile.
    const Bits bits = std::bit_cast<Bits>(value);
    for (std::size_t k = 0; k < sizeof(T); ++k) {
        // Picks the byte by value and not by its place in memory, so the output is the same on any
        // host. For four bytes the shifts run 0, 8, 16, 24, or 24, 16, 8, 0 when `big`.
        const std::size_t shift = 8 * (big ? sizeof(T) - 1 - k : k);
        out.push_back(static_cast<char>(bits >> shift & 0xff));
    }
}

// Writes 84 bytes, then 50 for each triangle: twelve floats and a two-byte field. `header` is
// taken by value because it grows into the result.
std::string BinaryStl(const std::vector<Triangle>& ts, std::string header = "binary")
{
    // Pads or cuts to exactly 80 bytes; the count has to start at byte 80 whatever text was
    // passed.
    header.resize(80, ' ');
    Put(header, static_cast<std::uint32_t>(ts.size()));
    for (const Triangle& t : ts) {
        // The normal, left at zero. Its 12 bytes put the first vertex of a triangle 12 bytes into
        // its record.
        for (int k = 0; k < 3; ++k) Put(header, 0.0f);
        for (const Vec3* p : {&t.a, &t.b, &t.c})
            for (double c : {p->x, p->y, p->z}) Put(header, static_cast<float>(c));
        Put(header, std::uint16_t{0});
    }
    return header;
}

std::string AsciiStl(const std::vector<Triangle>& ts)
{
    std::string s = "solid design\n";
    for (const Triangle& t : ts) {
        s += "  facet normal 0 0 1\n    outer loop\n";
        for (const Vec3* p : {&t.a, &t.b, &t.c})
            s += "      vertex " + std::to_string(p->x) + " " + std::to_string(p->y) + " " +
                 std::to_string(p->z) + "\n";
        s += "    endloop\n  endfacet\n";
    }
    return s + "endsolid design\n";
}

std::string PlyHeader(const char* format)
{
    return std::string("ply\nformat ") + format +
           " 1.0\ncomment a design\nelement vertex 5\nproperty float x\nproperty float y\n"
           "property float z\nproperty uchar red\nelement face 2\n"
           "property list uchar int vertex_indices\nend_header\n";
}

// The flag chooses both the format line and the byte order of the data, so the two cannot
// disagree.
std::string BinaryPly(bool big)
{
    std::string s = PlyHeader(big ? "binary_big_endian" : "binary_little_endian");
    for (const Vec3& v : kCorners) {
        for (double c : {v.x, v.y, v.z}) Put(s, static_cast<float>(c), big);
        // Makes a vertex 13 bytes long instead of 12: a reader that ignored the extra property
        // would be out of step from the second vertex on.
        Put(s, std::uint8_t{200}, big);
    }
    for (const auto& f : kFaces) {
        // The header declares a uchar count and int indices, so the sizes written here must stay 1
        // and 4 bytes.
        Put(s, static_cast<std::uint8_t>(f.size()), big);
        for (int i : f) Put(s, static_cast<std::int32_t>(i), big);
    }
    return s;
}

std::string AsciiPly()
{
    std::string s = PlyHeader("ascii");
    for (const Vec3& v : kCorners)
        s += std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z) + " 7\n";
    // These lines end in CR LF while the others end in LF alone, so one file tries both endings.
    s += "4 0 1 2 3\r\n3 1 4 2\r\n";
    return s;
}

// Mixes the index forms: with texture and normal, with the normal only, and bare. Negative indices
// count back from the latest vertex: with five of them, -4, -1 and -3 are vertices 2, 5 and 3,
// which is the face 1 4 2 counted from 0.
const char* kObj =
    "# a design\n"
    "o part\n"
    "v 0 0 1\nv 2 0 1\nv 2 2 1\nv 0 2 1\nv 3 1 0.5\n"
    "vn 0 0 1\nvt 0 0\n"
    "f 1/1/1 2/1/1 3//1 4\n"
    "f -4 -1 -3\n";

TEST(DesignReader, EveryFormReadsTheSameTriangles)
{
    ExpectSame(Read(BinaryStl(Expected()), DesignFormat::Stl), Expected());
    // A binary header that starts with "solid", as some writers make it: told by its length.
    ExpectSame(Read(BinaryStl(Expected(), "solid but binary"), DesignFormat::Stl), Expected());
    ExpectSame(Read(AsciiStl(Expected()), DesignFormat::Stl), Expected());
    ExpectSame(Read(BinaryPly(false), DesignFormat::Ply), Expected());
    ExpectSame(Read(BinaryPly(true), DesignFormat::Ply), Expected());
    ExpectSame(Read(AsciiPly(), DesignFormat::Ply), Expected());
    ExpectSame(Read(kObj, DesignFormat::Obj), Expected());
    // An element without properties holds nothing, however many items its header counts.
    std::string counted = AsciiPly();
    // Goes in ahead of the vertices, so the reader must get past it to reach them; stepping
    // through that many items one at a time would not end in any useful time.
    counted.insert(counted.find("element vertex"), "element marker 9000000000000000\n");
    ExpectSame(Read(counted, DesignFormat::Ply), Expected());
}

TEST(DesignReader, FormatsByTheNamesExtension)
{
    EXPECT_EQ(calculator::DesignFormatOf("part.STL"), DesignFormat::Stl);
    EXPECT_EQ(calculator::DesignFormatOf("a/b.ply"), DesignFormat::Ply);
    EXPECT_EQ(calculator::DesignFormatOf("x.Obj"), DesignFormat::Obj);
    EXPECT_FALSE(calculator::DesignFormatOf("part.step"));
    // The dot belongs to the folder, so the name itself has no extension.
    EXPECT_FALSE(calculator::DesignFormatOf("dir.stl/part"));
    EXPECT_FALSE(calculator::DesignFormatOf("part"));
}

// Where the n-th `word` starts in `text`.
std::size_t Nth(const std::string& text, const std::string& word, int n)
{
    std::size_t at = 0;
    // Counts from 1, and `word` must occur at least n times. Each later search starts one past the
    // last match, or it would find the same one again.
    for (int k = 0; k < n; ++k) at = text.find(word, k == 0 ? 0 : at + 1);
    return at;
}

// Each refusal names where: the line of a text, the byte of binary data.
TEST(DesignReader, RefusesWhatItCannotReadNamingWhere)
{
    const std::string binary = BinaryStl(Expected());
    std::string nan = binary;
    // The first triangle's first x, at byte 84 + 12.
    const std::string bad = [] {
        std::string s;
        Put(s, std::numeric_limits<float>::quiet_NaN());
        return s;
    }();
    // Four bytes for four: the length still fits the triangle count, so the coordinate is the only
    // thing wrong.
    nan.replace(96, 4, bad);
    // `says` is looked for inside the message, so a row may give just the place, as "byte 40: "
    // does.
    struct Row {
        std::string name, bytes;
        DesignFormat format;
        std::string says;
    };
    const Row rows[] = {
        {"binary STL cut short", binary.substr(0, binary.size() - 7), DesignFormat::Stl,
         "byte 227: the file ends inside triangle 3 of the 3"},
        {"binary STL header cut short", binary.substr(0, 40), DesignFormat::Stl, "byte 40: "},
        {"binary STL coordinate not finite", nan, DesignFormat::Stl, "byte 96: triangle 1"},
        {"ASCII STL cut short",
         AsciiStl(Expected()).substr(0, Nth(AsciiStl(Expected()), "vertex", 3)), DesignFormat::Stl,
         "line 6: the file ends inside a facet"},
        {"ASCII STL cut within a line", AsciiStl(Expected()).substr(0, 150), DesignFormat::Stl,
         "line 6: a vertex line is 'vertex X Y Z'"},
        {"ASCII STL without endsolid",
         "solid a\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n"
         "vertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n",
         DesignFormat::Stl, "line 8: the file ends inside a solid"},
        {"ASCII STL bad number", "solid a\nfacet normal 0 0 1\nouter loop\nvertex 0 0 x\n",
         DesignFormat::Stl, "line 4: a vertex takes three finite numbers"},
        {"ASCII STL square facet",
         "solid a\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 1 1 0\n"
         "vertex 0 1 0\nendloop\n",
         DesignFormat::Stl, "line 8: a facet has 3 vertices, not 4"},
        {"empty STL", "", DesignFormat::Stl, "byte 0: "},
        {"PLY cut short", BinaryPly(false).substr(0, BinaryPly(false).size() - 3),
         DesignFormat::Ply, "the file ends inside face 2"},
        {"PLY index beyond",
         PlyHeader("ascii") + "0 0 0 1\n1 0 0 1\n1 1 0 1\n0 1 0 1\n2 2 2 1\n"
                              "3 0 1 9\n3 0 1 2\n",
         DesignFormat::Ply, "line 17: face 1 names vertex 9, of 5"},
        {"PLY without end of header", "ply\nformat ascii 1.0\nelement vertex 1\n",
         DesignFormat::Ply, "line 3: the file ends inside the PLY header"},
        {"PLY faces before vertices",
         "ply\nformat ascii 1.0\nelement face 1\nproperty list uchar int vertex_indices\n"
         "element vertex 3\nproperty float x\nproperty float y\nproperty float z\nend_header\n",
         DesignFormat::Ply, "the face element comes before the vertex element"},
        {"OBJ face beyond", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n", DesignFormat::Obj,
         "line 4: a face names vertex 4, of 3"},
        {"OBJ vertex not finite", "v 0 0 0\nv 1 nan 0\n", DesignFormat::Obj,
         "line 2: a vertex takes three finite numbers"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::istringstream in(row.bytes);
        try {
            // The triangles are dropped; only the exception counts here.
            ReadDesign(in, row.format, [](const Triangle&) {});
            // Does not throw, so the loop goes on and the remaining rows are still tried.
            ADD_FAILURE() << "read without a word";
        } catch (const DesignError& e) {
            EXPECT_NE(std::string(e.what()).find(row.says), std::string::npos) << e.what();
        }
    }
}

}  // namespace
