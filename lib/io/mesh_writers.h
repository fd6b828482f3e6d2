#pragma once

// The streamed mesh writers of a swept path: the formats by name and the interface each writer
// gives the sweep. Where their bytes go is MeshOutput's.

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "io/mesh_output.h"
#include "io/output_file.h"
#include "toolpath/path_sweep.h"

namespace sweep {

// The swept surface's file formats. PLY: binary little-endian, the vertices with x y z nx ny nz
// (float64), move (uint32), tau (float64) and part (uint8), the faces as vertex_indices; STL:
// binary; OBJ: v, vn and f lines; CSV: the vertices under the PLY's property names.
enum class MeshFormat { Ply, Stl, Obj, Csv };

inline constexpr std::pair<std::string_view, MeshFormat> kMeshFormatNames[] = {
    {"ply", MeshFormat::Ply},
    {"stl", MeshFormat::Stl},
    {"obj", MeshFormat::Obj},
    {"csv", MeshFormat::Csv}};

std::optional<MeshFormat> MeshFormatByName(std::string_view name);

// Turns the chunks of a sweep into a format's bytes: encode() on the jobs' threads, write() in
// the path's order (it needs the chunk's triangles and vertexCount, not its vertices), finish()
// once at the end. Memory does not grow with the path: what must come
// after something not yet known (PLY's faces after every vertex, counts before the data on a
// stream) waits in a spool.
class MeshWriter {
public:
    virtual ~MeshWriter() = default;
    virtual void encode(calculator::MeshChunk& chunk) const = 0;
    virtual void write(const calculator::MeshChunk& chunk) = 0;
    virtual void finish() = 0;

    static std::unique_ptr<MeshWriter> Make(MeshFormat format, MeshOutput& output);
};

}  // namespace sweep
