#pragma once

/// @file
/// @brief The files of a path's swept surface, as `torus-silhouette sweep -o` writes them.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <torus_silhouette/error.hpp>
#include <torus_silhouette/export.hpp>
#include <torus_silhouette/sweep.hpp>

namespace torus_silhouette {

/// A file format of a path's swept surface, as `torus-silhouette sweep --format` names them.
enum class MeshFormat {
    Ply,  ///< binary little-endian PLY: x y z nx ny nz (float64), move (uint32), tau (float64)
          ///< and part (uint8) a vertex, the faces as vertex_indices
    Stl,  ///< binary STL
    Obj,  ///< OBJ: v, vn and f lines
    Csv   ///< the vertices, under the PLY's property names
};

/// The format named "ply", "stl", "obj" or "csv"; Error "unknown format 'NAME' (ply, stl, obj
/// or csv)" for another name.
TORUS_SILHOUETTE_API MeshFormat MeshFormatNamed(std::string_view name);

/// The format the extension of @p fileName names, in any case, as `torus-silhouette sweep -o`
/// takes it; nothing for an extension that names none.
TORUS_SILHOUETTE_API std::optional<MeshFormat> MeshFormatOf(const std::string& fileName);

/// A file of a path's swept surface as `torus-silhouette sweep -o` writes it: PLY, STL and CSV
/// byte for byte however the surface is cut into chunks, OBJ the same lines with each chunk's
/// faces after its vertices (byte for byte for the same chunks). It is written under a temporary
/// name beside its own and put in place by close(), so that a file not closed leaves nothing
/// behind; memory does not grow with the surface.
class TORUS_SILHOUETTE_API MeshFile {
public:
    /// Starts the regular file @p path. Throws IoError with the command line's sentence,
    /// "cannot write PATH", when it cannot be made.
    MeshFile(const std::string& path, MeshFormat format);
    /// Removes a file not closed.
    ~MeshFile();
    MeshFile(const MeshFile&) = delete;
    MeshFile& operator=(const MeshFile&) = delete;

    /// Adds @p chunk, whose triangles index its own vertices, after those added before: the
    /// chunks in the path's order. Throws Error for a vertex no sweep gives or a triangle beyond
    /// the chunk's vertices, and IoError for a write that fails or a surface the format cannot
    /// hold.
    void write(const PathChunk& chunk);
    /// Writes what had to wait (counts, the faces after every vertex) and puts the file in
    /// place; nothing can be written after. Throws IoError for a write that fails.
    void close();

private:
    struct Output;
    std::unique_ptr<Output> output_;
};

}  // namespace torus_silhouette
