// The room a mesh file needs: its bytes in each format and where they wait, the sizes as the
// messages write them, and the refusal of what its file systems cannot hold.
#include "io/mesh_room.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/output_files.h"

namespace {

using output_files::ScratchFolder;
using sweep::MeshFormat;

TEST(MeshRoom, BytesAreWrittenInDecimalUnitsToThreeDigits)
{
    const struct {
        double bytes;
        const char* text;
    } rows[] = {
        {0, "0 bytes"},        {812, "812 bytes"}, {999.4, "999 bytes"}, {999.5, "1 kB"},
        {240558, "241 kB"},    {999499, "999 kB"}, {999500, "1 MB"},     {11685790, "11.7 MB"},
        {614164362, "614 MB"}, {2.4e9, "2.4 GB"},  {4.19e15, "4.19 PB"}, {3e30, "3e+06 YB"},
    };
    for (const auto& row : rows) EXPECT_EQ(sweep::BytesText(row.bytes), row.text) << row.bytes;
}

// What waits in scratch files: a PLY's faces, which come after every vertex; on a stream, a
// PLY's or an STL's whole data, which the counts must come before. OBJ and CSV go as they come.
TEST(MeshRoom, ScratchFilesHoldWhatMustWaitForTheCounts)
{
    const calculator::MeshEstimate mesh{1000, 2000};
    const struct {
        MeshFormat format;
        bool toFile;
        double file, scratch;
    } rows[] = {
        {MeshFormat::Ply, true, 400 + 61 * 1000 + 13 * 2000, 13 * 2000},
        {MeshFormat::Ply, false, 400 + 61 * 1000 + 13 * 2000, 400 + 61 * 1000 + 13 * 2000},
        {MeshFormat::Stl, true, 84 + 50 * 2000, 0},
        {MeshFormat::Stl, false, 84 + 50 * 2000, 84 + 50 * 2000},
        {MeshFormat::Obj, false, 30 + 96 * 1000 + 44 * 2000, 0},
        {MeshFormat::Csv, true, 30 + 106 * 1000, 0},
    };
    for (const auto& row : rows) {
        const sweep::MeshBytes bytes = sweep::EstimatedBytes(row.format, mesh, row.toFile);
        EXPECT_EQ(bytes.file, row.file) << static_cast<int>(row.format) << row.toFile;
        EXPECT_EQ(bytes.scratch, row.scratch) << static_cast<int>(row.format) << row.toFile;
    }
}

// More than any disk holds is refused, naming what and how much; what fits, and what goes where
// the room cannot be told (a device), is not.
TEST(MeshRoom, WhatTheFileSystemCannotHoldIsRefused)
{
    const ScratchFolder dir;
    const std::string out = dir / "out.ply";
    const double huge = 1e30;
    const auto refusal = [](const sweep::MeshBytes& bytes, const std::string& output) {
        return sweep::RoomRefusal(bytes, output).value_or("");
    };
    EXPECT_EQ(refusal({1000, 100}, out), "");
    EXPECT_EQ(refusal({1000, 0}, ""), "");
    EXPECT_EQ(refusal({huge, 0}, "/dev/null"), "");
    EXPECT_EQ(refusal({huge, 0}, ""), "");
    EXPECT_EQ(refusal({huge, 0}, out).rfind(out + " would take about 1e+06 YB, more than the ", 0),
              0u)
        << refusal({huge, 0}, out);
    EXPECT_NE(refusal({huge, 0}, out).find(" free on its file system"), std::string::npos);
    const std::string scratch = refusal({0, huge}, "");
    EXPECT_EQ(scratch.rfind("the scratch files in ", 0), 0u) << scratch;
    EXPECT_NE(scratch.find(" would take about 1e+06 YB, more than the "), std::string::npos);
    // Beside the file, or elsewhere: either way refused.
    EXPECT_NE(refusal({1000, huge}, out), "");
}

}  // namespace
