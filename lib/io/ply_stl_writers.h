#pragma once

// The formats that give their counts before their data, binary little-endian: PLY and STL.

#include <memory>

#include "io/mesh_writers.h"

namespace sweep {

std::unique_ptr<MeshWriter> MakePlyWriter(MeshOutput& output);
std::unique_ptr<MeshWriter> MakeStlWriter(MeshOutput& output);

}  // namespace sweep
