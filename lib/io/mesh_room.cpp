// The estimated bytes of each format, and the room free on the file systems they go to.
#include "io/mesh_room.h"

#include "io/atomic_file.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace sweep {

namespace {

namespace fs = std::filesystem;

// Bytes a vertex and a triangle take in each format; the text formats' as their shortest
// numbers come on real paths (OBJ's v and vn lines, its f line; a CSV row).
struct PerItem {
    double header, vertex, triangle;
};

PerItem BytesOf(MeshFormat format)
{
    switch (format) {
    case MeshFormat::Ply:
        return {400, 61, 13};
    case MeshFormat::Stl:
        return {84, 0, 50};
    case MeshFormat::Obj:
        return {30, 96, 44};
    case MeshFormat::Csv:
        break;
    }
    return {30, 106, 0};
}

// The folder a file goes to, its device and the room free there; nothing where that cannot be
// told.
struct Place {
    dev_t device;
    double free;
};

std::optional<Place> PlaceOf(const fs::path& folder)
{
    struct stat status {};
    std::error_code ec;
    const fs::space_info space = fs::space(folder, ec);
    if (ec || stat(folder.c_str(), &status) != 0) return std::nullopt;
    return Place{status.st_dev, static_cast<double>(space.available)};
}

std::string TooLarge(const std::string& what, double bytes, double free, const std::string& where)
{
    return what + " would take about " + BytesText(bytes) + ", more than the " + BytesText(free) +
           " free " + where;
}

}  // namespace

MeshBytes EstimatedBytes(MeshFormat format, const calculator::MeshEstimate& mesh, bool toFile)
{
    const PerItem per = BytesOf(format);
    MeshBytes bytes;
    bytes.file = per.header + per.vertex * mesh.vertices + per.triangle * mesh.triangles;
    if (format == MeshFormat::Ply)
        bytes.scratch = toFile ? per.triangle * mesh.triangles : bytes.file;
    else if (format == MeshFormat::Stl && !toFile)
        bytes.scratch = bytes.file;
    return bytes;
}

std::string BytesText(double bytes)
{
    if (bytes < 999.5) return std::to_string(std::llround(bytes)) + " bytes";
    const char* const units[] = {"kB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
    std::size_t unit = 0;
    bytes /= 1000;
    // From 999.5 on, three digits would write "1e+03": that is one of the next unit.
    while (bytes >= 999.5 && unit + 1 < std::size(units)) {
        bytes /= 1000;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.3g %s", bytes, units[unit]);
    return text;
}

std::optional<std::string> RoomRefusal(const MeshBytes& bytes, const std::string& output)
{
    std::error_code ec;
    std::optional<Place> target;
    if (!output.empty() && !calculator::WrittenInPlace(output))
        target = PlaceOf(fs::absolute(output, ec).parent_path());
    std::optional<Place> scratch;
    if (bytes.scratch > 0) {
        const fs::path folder = fs::temp_directory_path(ec);
        if (!ec) scratch = PlaceOf(folder);
        if (scratch && target && scratch->device == target->device) {
            // The scratch files are on the file's own file system, and all there at the end.
            const double both = bytes.file + bytes.scratch;
            if (both > target->free)
                return TooLarge(output + " and its scratch files", both, target->free,
                                "on their file system");
            return std::nullopt;
        }
        if (scratch && bytes.scratch > scratch->free)
            return TooLarge("the scratch files in " + folder.string(), bytes.scratch, scratch->free,
                            "there");
    }
    if (target && bytes.file > target->free)
        return TooLarge(output, bytes.file, target->free, "on its file system");
    return std::nullopt;
}

}  // namespace sweep
