#pragma once

/// @file
/// @brief The surface an end mill sweeps along a five-axis move, and along a whole tool path read
/// a move at a time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <torus_silhouette/cutter.hpp>
#include <torus_silhouette/error.hpp>
#include <torus_silhouette/export.hpp>

namespace torus_silhouette {

/// The tool at one instant of a five-axis move: the tip, and the axis from the tip toward the
/// spindle (any finite nonzero length).
struct Pose {
    Vec3 tip;            ///< the tip of the tool
    Vec3 axis{0, 0, 1};  ///< the tool axis, toward the spindle
};

/// The flute length a sweep takes when it is given none, as `torus-silhouette sweep` takes it:
/// twice the cutter's diameter, 4 (R + r).
TORUS_SILHOUETTE_API double DefaultFluteLength(const Cutter& cutter) noexcept;

/// The sampling of one move, and the height of the cutter's cutting part.
///
/// The solid swept is the end mill of the Cutter: the flat end of radius R at the tip, the corner
/// torus of tube radius r whose centre circle of radius R lies r above the tip, and the
/// cylindrical shank of radius R + r from r up to the flute length above the tip. With r = 0 it
/// is a flat end mill, the disc of radius R and the shank, whose rim grazes where the corner
/// would (Part::Corner). It needs R >= 0, r >= 0, not both 0, and a flute length >= r (equal: no
/// shank), all finite.
struct SweepOptions {
    /// Points around each grazing curve of the corner and along the shank and the flat end (more
    /// are inserted where a curve moves fast); at least 3.
    std::uint32_t sections = 360;
    /// Intervals of the move's parameter tau in [0, 1]; 0: DefaultSteps.
    std::uint64_t steps = 0;
    /// The shank's top above the tip; nothing: DefaultFluteLength.
    std::optional<double> fluteLength = std::nullopt;
};

/// Which surface of the cutter a vertex lies on.
enum class Part : std::uint8_t {
    Corner = 0,   ///< the corner torus; a flat end mill's rim
    FlatEnd = 1,  ///< the flat end
    Shank = 2     ///< the cylindrical shank
};

/// One vertex of the swept surface: a point of the cutter whose outward normal is perpendicular
/// to its own velocity at the instant tau.
struct SweepVertex {
    Vec3 point;   ///< where it is
    Vec3 normal;  ///< the cutter's outward unit normal there (on a rim, the one that grazes)
    double tau;   ///< the instant, in [0, 1]
    Part part;    ///< the surface it lies on
};

/// Called with each vertex of a move's surface as it is made, on the calling thread; its index
/// within the move is the number of vertices sent before it in this move.
using VertexVisitor = std::function<void(const SweepVertex&)>;

/// Called with each triangle of a move's surface, by the indices within the move of vertices
/// already sent, wound counter-clockwise seen from where the sum of its vertices' outward normals
/// points; none has zero area.
using TriangleVisitor = std::function<void(const std::array<std::uint32_t, 3>&)>;

/// The number of intervals of tau that keeps the tip within r/4 (R/4 for a flat end mill) and the
/// axis within 1 degree between neighbouring instants of the move @p from to @p to, at least 1;
/// 1 for a move whose axis does not turn, whose two ends' strips are its exact surface. Throws
/// Error for a cutter that is no end mill, or when the count would exceed 2^32.
TORUS_SILHOUETTE_API std::uint64_t DefaultSteps(const Cutter& cutter, const Pose& from,
                                                const Pose& to);

/// Sends the surface the cutter sweeps along the straight move @p from to @p to, strip by strip,
/// so that nothing need be held: each vertex to @p vertex, each triangle to @p triangle (a
/// writer adds its own running offset to the indices). The tip runs on the straight line
/// between the two tips, the axis turns at a constant rate in the plane of the two axes. A move
/// in which nothing moves sends nothing. Throws Error, before sending anything, for a cutter,
/// pose or option it cannot sweep; the visitors' own exceptions reach the caller as thrown.
/// Moves are independent, so those of a path may run on any threads.
TORUS_SILHOUETTE_API void SweepMove(const Cutter& cutter, const Pose& from, const Pose& to,
                                    const SweepOptions& options, const VertexVisitor& vertex,
                                    const TriangleVisitor& triangle);

/// The solid of a bull-nose end mill with its flute length, R = 3, r = 2 and 20 by default.
/// @deprecated Use Cutter, whose default is every call's, with SweepOptions::fluteLength.
struct TORUS_SILHOUETTE_DEPRECATED("use Cutter, with SweepOptions::fluteLength") CutterSolid {
    double majorRadius = 3;   ///< R, the radius of the flat end and of the corner's centre circle
    double minorRadius = 2;   ///< r, the corner radius
    double fluteLength = 20;  ///< the height of the cutting part above the tip
};

/// Receives the swept surface of a move as it is made, strip by strip.
/// @deprecated Use the SweepMove that takes a VertexVisitor and a TriangleVisitor.
class TORUS_SILHOUETTE_API TORUS_SILHOUETTE_DEPRECATED(
    "use the SweepMove that takes a VertexVisitor and a TriangleVisitor") SweepVisitor {
public:
    virtual ~SweepVisitor();
    /// The next vertex of the move; its index within the move is the number of vertices sent
    /// before it in this move.
    virtual void vertex(const SweepVertex& v) = 0;
    /// A triangle of vertices already sent, by their indices within the move, wound as a
    /// TriangleVisitor's.
    virtual void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) = 0;
};

/// DefaultSteps for a CutterSolid.
/// @deprecated Use the DefaultSteps that takes a Cutter.
TORUS_SILHOUETTE_DEPRECATED("use the DefaultSteps that takes a Cutter")
TORUS_SILHOUETTE_API std::uint64_t DefaultSteps(const CutterSolid& cutter, const Pose& from,
                                                const Pose& to);

/// SweepMove for a CutterSolid, to a SweepVisitor; SweepOptions::fluteLength is not read, the
/// solid has its own.
/// @deprecated Use the SweepMove that takes a Cutter, a VertexVisitor and a TriangleVisitor.
TORUS_SILHOUETTE_DEPRECATED("use the SweepMove that takes a Cutter and two visitors")
TORUS_SILHOUETTE_API void SweepMove(const CutterSolid& cutter, const Pose& from, const Pose& to,
                                    const SweepOptions& options, SweepVisitor& visitor);

/// How a tool path is written.
enum class PathFormat {
    /// APT cutter-location source as CAM systems write it, each record read to its meaning as
    /// `torus-silhouette sweep` reads it (its manual page lists them): the cutter (CUTTER, TLDATA),
    /// poses (FROM, GOTO, GODLTA, TLAXIS), arcs (CIRCLE), NURBS curves, drilling cycles, UNITS
    /// and MSYS, RAPID
    Apt,
    Csv  ///< rows x,y,z,i,j,k, a header line allowed
};

/// Csv for a file name ending in .csv (any case), Apt otherwise.
TORUS_SILHOUETTE_API PathFormat PathFormatOf(std::string_view fileName);

/// The moves of a tool path, read a move at a time as `torus-silhouette sweep` reads them: from
/// a stream, so that memory does not grow with the path, or from rows of poses. Every pose after
/// the first makes a move.
class TORUS_SILHOUETTE_API PathSource {
public:
    /// The path in @p in, which must outlive the source.
    PathSource(std::istream& in, PathFormat format);
    /// Poses given as rows x, y, z, i, j, k (tip, then axis) one after the other in @p rows, whose
    /// size is a multiple of 6. Throws Error "row N: ..." for a number that is not finite or an
    /// axis of length 0.
    explicit PathSource(const std::vector<double>& rows);
    ~PathSource();
    /// Takes over @p other's path.
    PathSource(PathSource&& other) noexcept;
    /// Takes over @p other's path.
    PathSource& operator=(PathSource&& other) noexcept;

    /// Reads the rest of the path and gives the number of its moves, rapid ones included.
    /// Throws Error "line N: ..." for a statement that cannot be read.
    std::size_t countMoves();

    /// The records read so far and ignored (FEDRAT, COOLNT, ...), counted by word in alphabetical
    /// order, in the note `torus-silhouette sweep` gives after its name: "read and ignored:
    /// COOLNT 2, FEDRAT 1", after "read in inches, written in millimetres; " for a path in
    /// inches; empty when neither, and always for rows.
    std::string ignoredNote() const;

private:
    friend struct PathSweeper;
    struct Moves;
    std::unique_ptr<Moves> moves_;
};

/// What the sweep of a whole path is asked for.
struct PathSweep {
    /// The cutter of every move; without it each move takes the path's last CUTTER or TLDATA
    /// before it, or else the default Cutter.
    std::optional<Cutter> cutter;
    /// The shank's top above the tip; nothing: the height the path's cutter gives, or else
    /// DefaultFluteLength of each move's cutter.
    std::optional<double> fluteLength = std::nullopt;
    std::uint64_t sections = 360;  ///< points along each grazing curve, 3 to 2^20
    std::uint64_t steps = 0;       ///< intervals of each move; 0: each move's DefaultSteps
    bool rapids = false;           ///< sweep the rapid moves too
    std::size_t firstMove = 0;     ///< sweep only the moves numbered from this one...
    /// ...up to, not including, this one; the moves keep the whole path's numbers.
    std::size_t endMove = std::numeric_limits<std::size_t>::max();
};

/// A vertex of a path's swept surface.
struct PathVertex {
    Vec3 point;          ///< the grazing point
    Vec3 normal;         ///< the cutter's outward unit normal there
    std::uint32_t move;  ///< the index of its move in the path, from 0, rapid moves counted
    double tau;          ///< the instant within the move, 0 to 1
    Part part;           ///< the surface of the cutter it lies on
};

/// A run of a path's swept surface, whole moves or pieces of one long move, in the path's order.
struct PathChunk {
    std::vector<PathVertex> vertices;  ///< in order
    /// Indices into this chunk's vertices, wound as a TriangleVisitor's.
    std::vector<std::array<std::uint32_t, 3>> triangles;
    std::size_t movesDone;  ///< moves whose last piece this holds
};

/// Called with each chunk of a path's surface, in the path's order, on the calling thread; its
/// exceptions reach the caller as thrown.
using PathVisitor = std::function<void(const PathChunk&)>;

/// Throws Error unless @p sweep can be swept: 3 to 2^20 sections, steps up to 2^32, an end mill
/// (R >= 0 and r >= 0, not both 0), a flute length above 0 and not shorter than the corner
/// radius; named as @p names says.
TORUS_SILHOUETTE_API void CheckPathSweep(const PathSweep& sweep, const InputNames& names = {});

/// Sweeps every move @p source gives on @p jobs threads (1 to 1024; nothing: every core) and
/// hands the surface to @p visit chunk by chunk, the same chunks for any number of jobs, memory
/// bounded whatever the path's length. Throws Error for a request CheckPathSweep refuses or a
/// number of jobs CheckedJobs refuses ("jobs ..."), before reading the path, and "line N: ..."
/// for a statement or a move that cannot be swept.
TORUS_SILHOUETTE_API void SweepPath(PathSource& source, const PathSweep& sweep,
                                    std::optional<int> jobs, const PathVisitor& visit,
                                    const InputNames& names = {});

}  // namespace torus_silhouette
