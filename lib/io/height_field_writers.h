#pragma once

// The machined surface of a block of grid nodes as a file: the height field itself, a vertex a
// node, and with a design its height and the deviation from it.
//
// CSV: "x,y,z", or "x,y,z,design,deviation" with a design (the two fields empty where the design
// misses the node's line), a row a node in the block's order, shortest round-trip digits. PLY:
// binary little-endian, x y z (double) and with a design deviation (double, NaN where it
// misses), then two triangles a cell, counter-clockwise seen from above. STL: binary, the same
// triangles with their upward normals, in single precision as STL holds them.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/mesh_output.h"
#include "math/machined/node_grid.h"

namespace calculator {

enum class HeightFieldFormat { Csv, Ply, Stl };

inline constexpr std::pair<std::string_view, HeightFieldFormat> kHeightFieldFormatNames[] = {
    {"csv", HeightFieldFormat::Csv},
    {"ply", HeightFieldFormat::Ply},
    {"stl", HeightFieldFormat::Stl}};

// A block of heights, its nodes row by row, and the design's at the same nodes (NaN where it
// misses; none without a design).
struct HeightField {
    const machined::NodeGrid& grid;
    machined::NodeBlock block;
    const std::vector<double>& z;
    const std::vector<double>* design = nullptr;
};

// Writes the whole file; sweep::WriteError for a write that fails, or a block with more nodes or
// cells than the format's 32-bit counts reach, or a height beyond single precision in STL.
void WriteHeightField(HeightFieldFormat format, const HeightField& field,
                      sweep::MeshOutput& output);

// The CSV's first line, and its rows for a block, for a writer that takes the rows a band at a
// time; the same bytes WriteHeightField gives.
std::string HeightCsvHeader(bool design);
void AppendHeightCsvRows(const HeightField& field, std::string& out);

}  // namespace calculator
