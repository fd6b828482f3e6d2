#pragma once

// The room a swept surface's file needs, told before it is written, against the room its file
// systems have: so that a path too large for the disk is refused before a byte is written.

#include <optional>
#include <string>

#include "io/mesh_writers.h"
#include "toolpath/path_sweep.h"

namespace sweep {

// The bytes a mesh of about that many vertices and triangles takes in a format: its file's, and
// among them those that wait in scratch files in the temporary directory first (a PLY's faces;
// on a stream, a PLY's or an STL's whole data, held for their counts). As doubles, as the
// estimate is.
struct MeshBytes {
    double file = 0, scratch = 0;
};
MeshBytes EstimatedBytes(MeshFormat format, const calculator::MeshEstimate& mesh, bool toFile);

// A size in decimal units to three digits: "812 bytes", "241 kB", "11.7 MB", "2.4 GB".
std::string BytesText(double bytes);

// Where the file system of `output` (empty: standard output) or of the scratch files has less
// room free than they need, the sentence that refuses them ("out.ply would take about 2.4 GB,
// more than the 1.1 GB free on its file system"); nothing where they fit, or where the room
// cannot be told (a device, a link or a pipe, a folder that is not there: writing says why).
std::optional<std::string> RoomRefusal(const MeshBytes& bytes, const std::string& output);

}  // namespace sweep
