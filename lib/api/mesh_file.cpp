// The swept surface's files behind the public interface, through the sweep command's writers.
#include <torus_silhouette/mesh_file.hpp>

#include <cmath>
#include <string>

#include "io/mesh_writers.h"
#include "io/output_file.h"

namespace torus_silhouette {

namespace {

// Shared by the refusal of an unknown format name and by the lookup by file name, so both list the
// same choices.
constexpr std::string_view kChoices = "ply, stl, obj or csv";

MeshFormat Of(sweep::MeshFormat format)
{
    switch (format) {
    case sweep::MeshFormat::Ply:
        return MeshFormat::Ply;
    case sweep::MeshFormat::Stl:
        return MeshFormat::Stl;
    case sweep::MeshFormat::Obj:
        return MeshFormat::Obj;
    case sweep::MeshFormat::Csv:
        break;
    }
    return MeshFormat::Csv;
}

sweep::MeshFormat Of(MeshFormat format)
{
    switch (format) {
    case MeshFormat::Ply:
        return sweep::MeshFormat::Ply;
    case MeshFormat::Stl:
        return sweep::MeshFormat::Stl;
    case MeshFormat::Obj:
        return sweep::MeshFormat::Obj;
    case MeshFormat::Csv:
        break;
    }
    return sweep::MeshFormat::Csv;
}

// The writers' failures, with their sentences, as the library's.
template <class F>
void Written(F&& f)
{
    // Only the writers' own failure becomes an IoError; other exceptions, such as running out of
    // memory, pass through unchanged.
    try {
        std::forward<F>(f)();
    } catch (const sweep::WriteError& e) {
        throw IoError(e.what());
    }
}

}  // namespace

MeshFormat MeshFormatNamed(std::string_view name)
{
    const std::optional<sweep::MeshFormat> format = sweep::MeshFormatByName(name);
    if (!format)
        throw Error("unknown format '" + std::string(name) + "' (" + std::string(kChoices) + ")");
    return Of(*format);
}

// A refused name is an ordinary answer here: the exception is caught and becomes an empty
// optional, so a caller can ask without handling errors. MeshFormatNamed throws instead.
std::optional<MeshFormat> MeshFormatOf(const std::string& fileName)
{
    try {
        return Of(calculator::FormatOfOutput(fileName, sweep::kMeshFormatNames, kChoices));
    } catch (const calculator::InputError&) {
        return std::nullopt;
    }
}

// The order of the members matters. The writer is made on the file, so the file has to be built
// first, and it is destroyed last because members go in reverse order.
struct MeshFile::Output {
    sweep::MeshOutput file;
    std::unique_ptr<sweep::MeshWriter> writer;

    Output(const std::string& path, MeshFormat format)
        : file(path), writer(sweep::MeshWriter::Make(Of(format), file))
    {
    }
};

MeshFile::MeshFile(const std::string& path, MeshFormat format)
{
    Written([&] { output_ = std::make_unique<Output>(path, format); });
}

// Destroying an open MeshFile neither finishes the writer nor commits the file; only close does
// both.
MeshFile::~MeshFile() = default;

// The whole chunk is checked and converted before the writer sees any of it. A refused chunk
// therefore adds nothing to the output, and further chunks can still be written.
void MeshFile::write(const PathChunk& chunk)
{
    if (!output_) throw Error("the mesh file is closed");
    calculator::MeshChunk mesh;
    mesh.vertices.reserve(chunk.vertices.size());
    for (const PathVertex& v : chunk.vertices) {
        // What no sweep gives, no file holds.
        for (double c :
             {v.point.x, v.point.y, v.point.z, v.normal.x, v.normal.y, v.normal.z, v.tau})
            if (!std::isfinite(c))
                throw Error("vertex " + std::to_string(mesh.vertices.size()) +
                            ": a number that is not finite");
        // An enum can carry a number that none of its names has, for instance after a cast from a
        // caller's byte. Shank is the highest part, so comparing the raw values catches these
        // before the cast below.
        if (static_cast<std::uint8_t>(v.part) > static_cast<std::uint8_t>(Part::Shank))
            throw Error("vertex " + std::to_string(mesh.vertices.size()) + ": part " +
                        std::to_string(static_cast<unsigned>(v.part)) + " is none of 0, 1, 2");
        mesh.vertices.push_back({{v.point.x, v.point.y, v.point.z},
                                 {v.normal.x, v.normal.y, v.normal.z},
                                 v.move,
                                 v.tau,
                                 static_cast<swept::Part>(v.part)});
    }
    mesh.vertexCount = mesh.vertices.size();
    // Triangles count vertices from the start of their own chunk: with 3 vertices the indices 0, 1
    // and 2 are accepted and 3 is refused.
    for (const auto& t : chunk.triangles)
        for (std::uint32_t i : t)
            if (i >= mesh.vertexCount)
                throw Error("a triangle names vertex " + std::to_string(i) + " of a chunk of " +
                            std::to_string(mesh.vertexCount));
    mesh.triangles = chunk.triangles;
    mesh.movesDone = chunk.movesDone;
    Written([&] {
        output_->writer->encode(mesh);
        output_->writer->write(mesh);
    });
}

void MeshFile::close()
{
    if (!output_) throw Error("the mesh file is closed");
    // The writer has to finish its output before the file is committed. The reset below runs only
    // when both succeed; from then on write and close both refuse with an Error.
    Written([&] {
        output_->writer->finish();
        output_->file.commit();
    });
    output_.reset();
}

}  // namespace torus_silhouette
