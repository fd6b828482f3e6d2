// The mesh formats by name, and the writer of each.
#include "io/mesh_writers.h"

#include "io/obj_csv_writers.h"
#include "io/ply_stl_writers.h"

namespace sweep {

std::optional<MeshFormat> MeshFormatByName(std::string_view name)
{
    // The match is exact and case-sensitive: "ply" gives Ply, "PLY" gives nullopt.
    return calculator::FormatNamed(name, kMeshFormatNames);
}

// The writer keeps a reference to `output`, which must outlive it, and making one may already
// write the format's first bytes.
std::unique_ptr<MeshWriter> MeshWriter::Make(MeshFormat format, MeshOutput& output)
{
    switch (format) {
    case MeshFormat::Ply:
        return MakePlyWriter(output);
    case MeshFormat::Stl:
        return MakeStlWriter(output);
    case MeshFormat::Obj:
        return MakeObjWriter(output);
    case MeshFormat::Csv:
        break;
    }
    return MakeCsvWriter(output);
}

}  // namespace sweep
