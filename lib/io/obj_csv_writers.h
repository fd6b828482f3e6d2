#pragma once

// The text formats, written in order as the chunks come: OBJ and CSV.

#include <memory>

#include "io/mesh_writers.h"

namespace sweep {

std::unique_ptr<MeshWriter> MakeObjWriter(MeshOutput& output);
std::unique_ptr<MeshWriter> MakeCsvWriter(MeshOutput& output);

}  // namespace sweep
