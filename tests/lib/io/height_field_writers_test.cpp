// The height field's files: the CSV's bytes, and the PLY and STL read back here to their nodes,
// their counts and triangles wound counter-clockwise seen from above.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "io/height_field_writers.h"

namespace {

using calculator::HeightField;
using calculator::HeightFieldFormat;

// Marks a node the design does not cover. The CSV must leave that node's design and deviation
// empty, and the PLY must store a NaN deviation.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A block of 3 by 2 nodes, 0.5 apart from (1, -1), and a design that misses one node.
const machined::NodeGrid kGrid{1, -1, 0.5, 5, 4};
// Both ranges are half-open: columns 1 to 3 and rows 2 to 3 of the grid, so the first node stands
// at (1 + 1 * 0.5, -1 + 2 * 0.5) = (1.5, 0).
const machined::NodeBlock kBlock{1, 4, 2, 4};
// One height per node of the block, x running fastest: entry n belongs to column i0 + n % 3 and
// row j0 + n / 3.
const std::vector<double> kZ{0.25, 0.5, 1, 0, -0.125, 3};
const std::vector<double> kDesign{0.25, 0.4, kNaN, 0.1, 0, 1e-5};

// Writes the fixed block in one format and returns the bytes; a null design means none. The string
// is taken after commit, so that it holds the finished output.
std::string Written(HeightFieldFormat format, const std::vector<double>* design)
{
    std::ostringstream out;
    sweep::MeshOutput output(out);
    calculator::WriteHeightField(format, {kGrid, kBlock, kZ, design}, output);
    output.commit();
    return out.str();
}

// Copies the value out because a 13-byte face record leaves its indices unaligned. Nothing is
// bounds-checked here, so callers assert the size first.
template <class T>
T At(const std::string& bytes, std::size_t offset)
{
    T v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

TEST(HeightFieldWriters, CsvRowsByNodeWithTheDesignWhereItIs)
{
    EXPECT_EQ(Written(HeightFieldFormat::Csv, nullptr),
              "x,y,z\n1.5,0,0.25\n2,0,0.5\n2.5,0,1\n1.5,0.5,0\n2,0.5,-0.125\n2.5,0.5,3\n");
    // The third row keeps its commas with nothing between them. Deviation is z minus design in
    // full digits: 0.5 - 0.4 prints as 0.09999999999999998, not 0.1.
    EXPECT_EQ(Written(HeightFieldFormat::Csv, &kDesign),
              "x,y,z,design,deviation\n1.5,0,0.25,0.25,0\n2,0,0.5,0.4,0.09999999999999998\n"
              "2.5,0,1,,\n1.5,0.5,0,0.1,-0.1\n2,0.5,-0.125,0,-0.125\n2.5,0.5,3,1e-05,2.99999\n");
    std::string rows = calculator::HeightCsvHeader(true);
    calculator::AppendHeightCsvRows({kGrid, kBlock, kZ, &kDesign}, rows);
    EXPECT_EQ(rows, Written(HeightFieldFormat::Csv, &kDesign));
}

// Two triangles a cell, counter-clockwise seen from above: (i, j), (i + 1, j), (i + 1, j + 1)
// and (i, j), (i + 1, j + 1), (i, j + 1).
const std::uint32_t kTriangles[][3] = {{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}};

TEST(HeightFieldWriters, PlyHoldsEachNodeAndTwoTrianglesACell)
{
    for (bool design : {false, true}) {
        SCOPED_TRACE(design ? "with a design" : "alone");
        const std::string ply = Written(HeightFieldFormat::Ply, design ? &kDesign : nullptr);
        const std::size_t body = ply.find("end_header\n") + 11;
        // A header that is not found makes find return npos, and adding 11 wraps it round to 10;
        // the same wrapped sum is therefore what must not appear.
        ASSERT_NE(body, std::string::npos + 11);
        const std::string header = ply.substr(0, body);
        EXPECT_NE(header.find("element vertex 6\n"), std::string::npos);
        EXPECT_NE(header.find("element face 4\n"), std::string::npos);
        EXPECT_EQ(header.find("property double deviation\n") != std::string::npos, design);
        const std::size_t stride = design ? 32 : 24;
        // A vertex is three doubles, or four with the deviation; a face is a count byte and three
        // 4-byte indices, 13 in all. With a design the body takes 6 * 32 + 4 * 13 = 244 bytes.
        ASSERT_EQ(ply.size(), body + 6 * stride + 4 * 13);
        for (std::size_t n = 0; n < 6; ++n) {
            const std::size_t at = body + n * stride;
            EXPECT_EQ(At<double>(ply, at), kGrid.X(kBlock.i0 + n % 3));
            EXPECT_EQ(At<double>(ply, at + 8), kGrid.Y(kBlock.j0 + n / 3));
            EXPECT_EQ(At<double>(ply, at + 16), kZ[n]);
            if (!design) continue;
            const double d = At<double>(ply, at + 24);
            // NaN equals nothing, itself included, so the missed node needs its own check.
            if (std::isnan(kDesign[n]))
                EXPECT_TRUE(std::isnan(d));
            else
                EXPECT_EQ(d, kZ[n] - kDesign[n]);
        }
        for (std::size_t t = 0; t < 4; ++t) {
            const std::size_t at = body + 6 * stride + t * 13;
            EXPECT_EQ(ply[at], 3);
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(At<std::uint32_t>(ply, at + 1 + 4 * k), kTriangles[t][k]);
        }
    }
}

TEST(HeightFieldWriters, StlTrianglesFaceUp)
{
    const std::string stl = Written(HeightFieldFormat::Stl, nullptr);
    // Binary STL: an 80-byte header, a 4-byte count, then 50 bytes a triangle, of which 48 are
    // floats.
    ASSERT_EQ(stl.size(), 84u + 4 * 50);
    EXPECT_EQ(At<std::uint32_t>(stl, 80), 4u);
    for (std::size_t t = 0; t < 4; ++t) {
        const std::size_t at = 84 + 50 * t;
        // The normal fills entries 0 to 2 and the corners follow from 3, 6 and 9.
        float v[12];
        std::memcpy(v, stl.data() + at, sizeof v);
        EXPECT_GT(v[2], 0) << "the normal points up";
        // The z of the cross product of the two edges leaving the first corner; it is positive
        // when the corners turn counter-clockwise in x and y.
        const double cross = (v[6] - v[3]) * (v[10] - v[4]) - (v[7] - v[4]) * (v[9] - v[3]);
        EXPECT_GT(cross, 0) << "counter-clockwise seen from above";
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t n = kTriangles[t][k];
            EXPECT_EQ(v[3 + 3 * k], static_cast<float>(kGrid.X(kBlock.i0 + n % 3)));
            EXPECT_EQ(v[5 + 3 * k], static_cast<float>(kZ[n]));
        }
    }
}

}  // namespace
