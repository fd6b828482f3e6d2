#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "math/swept/swept_surface.h"
#include "toolpath/tool_path.h"

namespace calculator {

// What a sweep of a whole path is asked for. Without a cutter, each move takes the file's last
// CUTTER before it, or else the cutter every command starts with.
struct PathSweepRequest {
    struct Radii {
        double R, r;
    };
    std::optional<Radii> cutter;
    std::optional<double> fluteLength;  // default: twice the cutter's diameter
    std::uint32_t sections = 360;
    std::uint64_t steps = 0;  // 0: each move's default
    bool rapids = false;      // sweep the rapid moves too
    // Only the moves numbered from firstMove up to, not including, endMove: a part of a path
    // swept on its own has the whole path's move numbers.
    std::size_t firstMove = 0, endMove = std::numeric_limits<std::size_t>::max();
};

// The flute length of a cutter given none: twice its diameter.
constexpr double DefaultFluteLength(double R, double r) { return 4 * (R + r); }

// The most sections a grazing curve takes.
inline constexpr std::uint64_t kMaxSections = std::uint64_t{1} << 20;

// The names the sweep's options go by in a front.
struct SweepNames {
    std::string_view sections, steps, fluteLength;
};
inline constexpr SweepNames kSweepOptionNames{"--sections", "--steps", "--flute-length"};

// Refuses, with an InputError naming the option, a request that cannot be swept: fewer than 3
// or more than kMaxSections sections, steps above swept::MaxSteps, a cutter that is no end mill
// (r < 0, R < 0, or both 0; r = 0 is a flat end mill), a flute length not above 0 or, with a
// cutter, shorter than its corner radius. Sections and steps come as the caller read them,
// unbounded.
void CheckSweepRequest(const PathSweepRequest& request, std::uint64_t sections, std::uint64_t steps,
                       const SweepNames& names = kSweepOptionNames);

// The cutter a move takes: the given radii, else the file's last CUTTER or TLDATA before the
// move, else the cutter every command starts with; the flute length given, else the height the
// file's cutter gives, else DefaultFluteLength. PathError naming the line of a CUTTER no end mill
// has, or of a flute length shorter than the corner radius.
swept::CutterSolid MoveCutter(const PathMove& move,
                              const std::optional<PathSweepRequest::Radii>& cutter,
                              std::optional<double> fluteLength);

// A vertex of the path's swept surface: a grazing point at the instant tau of its move.
struct MeshVertex {
    swept::Vec3 point, normal;
    std::uint32_t move;
    double tau;
    swept::Part part;
};

// A run of the path's surface: whole moves, or pieces of one long move, in the path's order.
struct MeshChunk {
    std::vector<MeshVertex> vertices;                     // an encoder done with them may free them
    std::size_t vertexCount = 0;                          // how many there are, freed or not
    std::vector<std::array<std::uint32_t, 3>> triangles;  // indices into this chunk's vertices
    std::string encoded;        // what the writer's encoder made of them on a job's thread
    std::size_t movesDone = 0;  // moves whose last piece this chunk holds
};

// What a first pass over a path found: every statement can be read and every move swept.
struct PathSummary {
    std::size_t moves = 0;       // every move, rapid ones included
    std::size_t swept = 0;       // the moves to be swept
    std::uint64_t instants = 0;  // of the moves to be swept
};

// About how many vertices and triangles the sweep of a checked path makes, to tell its size
// before it is made: four curves of `sections` points an instant, two triangles a point of each
// curve between neighbouring instants (real paths come within a third or so of it).
struct MeshEstimate {
    double vertices = 0, triangles = 0;  // as doubles: a path's counts may pass 2^64
};
MeshEstimate EstimateMesh(const PathSummary& summary, std::uint32_t sections);

// The moves of a path one at a time: false at its end. A PathReader's next, or the rows of an
// array.
using MoveSource = std::function<bool(PathMove&)>;

// Reads the whole path and checks each move's cutter and sampling as the sweep would, without
// sweeping: PathError ("line N: ...") for the first statement or move that cannot be swept.
PathSummary CheckPath(const MoveSource& moves, const PathSweepRequest& request);

// Sweeps every move the source gives, on `jobs` threads, a chunk at a time: `encode` runs on a
// job's thread for each chunk once it is computed (it must be thread-safe), `write` on the
// calling thread, chunk by chunk in the path's order, the same chunks for any number of jobs.
// Memory stays bounded whatever the path's length: long moves are swept in pieces of instants.
// Throws PathError for a move that cannot be swept (the path is best checked first).
void SweepPath(const MoveSource& moves, const PathSweepRequest& request, unsigned jobs,
               const std::function<void(MeshChunk&)>& encode,
               const std::function<void(const MeshChunk&)>& write);

// The poses of an array of rows x, y, z, i, j, k as moves from the first: PathError naming the
// row ("row N: ...", from 1) for one that is not finite or whose axis has length 0.
std::vector<PathMove> MovesOfRows(const double* rows, std::size_t count);

}  // namespace calculator
