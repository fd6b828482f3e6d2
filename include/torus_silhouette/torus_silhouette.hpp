#pragma once

/// @file
/// @brief The torus_silhouette library: the silhouette of a toroidal (bull-nose) milling cutter
/// moving along a feed direction, the angles at which it reaches a height, real roots of
/// polynomials, and the calculator's scenarios.
///
/// The frame: the tool axis is Z and the tube's centre circle of radius R lies in z = 0. A
/// section angle theta, in degrees, runs from the X axis toward Y and picks one circle of the
/// tube; the silhouette point of that circle is where the surface normal is perpendicular to the
/// feed V. Its "height" is its Y coordinate.
///
/// Bad input throws torus_silhouette::Error with the sentence the command line prints.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <torus_silhouette/version.hpp>

/// Marks what the shared library exports; the library is built with everything else hidden.
#define TORUS_SILHOUETTE_API __attribute__((visibility("default")))

/// The library's whole interface.
namespace torus_silhouette {

/// The version of the library loaded at run time, "MAJOR.MINOR.PATCH"; the headers' own is
/// TORUS_SILHOUETTE_VERSION.
TORUS_SILHOUETTE_API const char* LibraryVersion() noexcept;

/// The one exception the library throws for input it cannot use. what() is the sentence the
/// command line prints for the same input.
class TORUS_SILHOUETTE_API Error : public std::invalid_argument {
public:
    /// What was wrong with the input.
    enum class Kind {
        BadValue,  ///< a value that cannot be used: not finite, out of range, an unknown name
        WrongType  ///< a value of the wrong kind in a scenario's text: not an array, not a string
    };
    /// An error with its message and kind.
    explicit Error(const std::string& message, Kind kind = Kind::BadValue);
    ~Error() override;
    /// What was wrong with the input.
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

/// The names a program's user knows its inputs by, which the messages of Error name them by.
/// The defaults are the command line's options; a binding that takes keywords names those.
struct InputNames {
    std::string_view majorRadius = "--major-radius";            ///< R
    std::string_view minorRadius = "--minor-radius";            ///< r
    std::string_view diameter = "--diameter";                   ///< the diameter
    std::string_view cornerRadius = "--corner-radius";          ///< the corner radius
    std::string_view vector = "--vector";                       ///< the feed vector
    std::string_view from = "--from";                           ///< a curve's first angle
    std::string_view to = "--to";                               ///< a curve's last angle
    std::string_view step = "--step";                           ///< a curve's step
    std::string_view decimalSeparator = "--decimal-separator";  ///< a calculator's separator
    std::string_view sections = "--sections";                   ///< a sweep's sections
    std::string_view steps = "--steps";                         ///< a sweep's steps
    std::string_view fluteLength = "--flute-length";            ///< a sweep's flute length
};

/// @p value when it is finite; otherwise throws Error "NAME takes a number, not 'inf'" with the
/// given @p name, as the command line refuses an option's number.
TORUS_SILHOUETTE_API double CheckedNumber(std::string_view name, double value);

/// Throws Error unless @p separator is one character that is not a digit, a sign, E or a blank,
/// naming it as @p names says.
TORUS_SILHOUETTE_API void CheckSeparator(const std::string& separator,
                                         const InputNames& names = {});

/// The torus: its tube of minor radius r swept around the tool axis Z at major radius R. Any
/// finite numbers are taken, as the window takes them; the functions refuse those that are not
/// finite.
struct Cutter {
    double majorRadius = 4;  ///< R, the radius of the tube's centre circle
    double minorRadius = 4;  ///< r, the radius of the tube (the corner radius)

    /// The cutter by its two radii.
    TORUS_SILHOUETTE_API static Cutter FromRadii(double majorRadius, double minorRadius);
    /// A bull-nose cutter as a tool sheet gives it: R = diameter / 2 - cornerRadius,
    /// r = cornerRadius. Refused, as the command line refuses them, when no tool has them: a
    /// diameter or corner radius not above 0, or a corner radius above half the diameter.
    TORUS_SILHOUETTE_API static Cutter FromDiameter(double diameter, double cornerRadius);
    /// The cutter as the command line reads its options: the two radii, or diameter and corner
    /// radius, never both and the last two together; a radius not given is the default. Throws
    /// Error naming the options as @p names says.
    TORUS_SILHOUETTE_API static Cutter FromOptions(std::optional<double> majorRadius,
                                                   std::optional<double> minorRadius,
                                                   std::optional<double> diameter,
                                                   std::optional<double> cornerRadius,
                                                   const InputNames& names = {});
};

/// The feed direction V = (x, y, z) along which the cutter moves; it need not be of unit length,
/// but is not 0, 0, 0 (refused: at rest the torus has no silhouette). The defaults are the
/// window's initial texts.
struct Feed {
    double x = 100.0789;  ///< the X component of V
    double y = 0;         ///< the Y component of V
    double z = 1;         ///< the Z component of V
};

/// A point of the window's construction, in single precision as the window holds it.
struct Point {
    float x;  ///< X
    float y;  ///< Y
    float z;  ///< Z
};

/// The two points of a section circle where the surface normal is perpendicular to V.
struct SilhouettePoints {
    Point point;     ///< the silhouette point C - r n/|n|, the one the window shows
    Point opposite;  ///< its opposite C + r n/|n|
};

/// The silhouette points of the section at @p thetaDegrees, computed as the window and
/// `torus-silhouette curve` compute them (single precision). Nothing where the section's normal
/// n is 0 or the feed is beyond single precision.
TORUS_SILHOUETTE_API std::optional<SilhouettePoints> SilhouetteAt(const Cutter& cutter,
                                                                  const Feed& feed,
                                                                  double thetaDegrees);
/// SilhouetteAt for each angle, in the order given.
TORUS_SILHOUETTE_API std::vector<std::optional<SilhouettePoints>> SilhouetteAt(
    const Cutter& cutter, const Feed& feed, const std::vector<double>& thetaDegrees);
/// SilhouetteAt for the @p count angles from @p thetaDegrees, written to @p out, which has room
/// for @p count: for callers that keep their own buffers, such as arrays of another language.
TORUS_SILHOUETTE_API void SilhouetteAt(const Cutter& cutter, const Feed& feed,
                                       const double* thetaDegrees, std::size_t count,
                                       std::optional<SilhouettePoints>* out);

/// The height (the Y of the silhouette point) at @p thetaDegrees in double precision, the
/// curve's height column: the closed form for a feed in the XZ plane, the whole vector's
/// formula otherwise. Nothing where it cannot be formed.
TORUS_SILHOUETTE_API std::optional<double> SilhouetteHeight(const Cutter& cutter, const Feed& feed,
                                                            double thetaDegrees);
/// SilhouetteHeight for each angle, in the order given.
TORUS_SILHOUETTE_API std::vector<std::optional<double>> SilhouetteHeight(
    const Cutter& cutter, const Feed& feed, const std::vector<double>& thetaDegrees);
/// SilhouetteHeight for the @p count angles from @p thetaDegrees, written to @p out, which has
/// room for @p count.
TORUS_SILHOUETTE_API void SilhouetteHeight(const Cutter& cutter, const Feed& feed,
                                           const double* thetaDegrees, std::size_t count,
                                           std::optional<double>* out);

/// The section angles of a curve: from + k step for every k that stays within to.
struct CurveRange {
    double fromDegrees = 0;  ///< the first angle
    double toDegrees = 360;  ///< the last angle may be this one, never beyond it
    double stepDegrees = 1;  ///< above 0
};

/// One section of the curve: a row of `torus-silhouette curve`'s CSV.
struct CurveSection {
    double thetaDegrees;           ///< the section angle
    Point point;                   ///< the silhouette point
    Point opposite;                ///< its opposite
    std::optional<double> height;  ///< as SilhouetteHeight gives it
};

/// How many sections were left out for one reason.
struct LeftOut {
    std::string reason;                ///< why, as the command line's note says it
    std::size_t count;                 ///< how many sections
    std::vector<double> firstDegrees;  ///< the angles of the first few of them, ascending
    std::string note;                  ///< the command line's note on them, angles and reason
};

/// What a pass over the curve counted besides the sections it gave.
struct CurveCounts {
    std::vector<LeftOut> leftOut;   ///< the sections left out, by reason, each reason once
    std::size_t withoutHeight = 0;  ///< sections given without a height
};

/// The whole curve at once.
struct Curve {
    std::vector<CurveSection> sections;  ///< in the order of their angles
    CurveCounts counts;                  ///< what was left out
};

/// Called with each section in order; returning false stops the pass.
using CurveVisitor = std::function<bool(const CurveSection&)>;

/// The number of angles of @p range; throws Error for a number that is not finite, a step that is
/// not above 0, an end below the start or more than 50 million sections, naming them as
/// @p names says.
TORUS_SILHOUETTE_API std::size_t SectionCount(const CurveRange& range,
                                              const InputNames& names = {});

/// Calls @p visit with every section of the curve in order, holding none of them, and counts
/// those left out (where n is 0) instead.
TORUS_SILHOUETTE_API CurveCounts ForEachSection(const Cutter& cutter, const Feed& feed,
                                                const CurveRange& range, const CurveVisitor& visit);
/// Every section of the curve, held in one vector.
TORUS_SILHOUETTE_API Curve ComputeCurve(const Cutter& cutter, const Feed& feed,
                                        const CurveRange& range = {});

/// One angle at which the silhouette reaches a height.
struct Angle {
    double degrees;  ///< in [0, 360)
    double radians;  ///< in [0, 2 pi)
    bool tangent;    ///< the height is only touched there (the slope is 0 within rounding)
};

/// Every angle for a height.
struct Angles {
    std::vector<Angle> angles;  ///< ascending, each once
    bool everyAngle = false;    ///< the height holds at every angle; angles is then empty
};

/// Every section angle in [0, 360) at which the silhouette point's Y equals @p height, for the
/// whole feed vector, as `torus-silhouette angles` gives them. Throws Error for V = 0.
TORUS_SILHOUETTE_API Angles EveryAngle(const Cutter& cutter, const Feed& feed, double height);

/// The real roots, with their multiplicity (a double root comes twice) and ascending, of the
/// polynomial of degree up to 8 whose coefficients are given highest power first. Each simple
/// root is within a few ulps of the exact root of the given doubles; a root beyond the largest
/// double comes as an infinity of its sign. Throws Error for no coefficients, all zero, a degree
/// above 8 or a coefficient that is not finite.
TORUS_SILHOUETTE_API std::vector<double> RealRoots(const std::vector<double>& coefficients);

/// How the tool axis stands to a pass, in the surface frame: f the feed, N the surface normal out
/// of the material, c = N x f across the feed. The axis is (sin L cos T, sin T, cos L cos T) in
/// (f, c, N); both angles within (-90, 90) degrees.
struct PassPose {
    double leadDegrees = 0;  ///< L, the lean toward the feed
    double tiltDegrees = 0;  ///< T, the lean across it
};

/// Which way neighbouring passes run.
enum class PassPattern {
    OneWay,  ///< every pass the same way
    Zigzag   ///< every second pass the other way, its profile mirrored about its contact point
};

/// The passes and the surface they lie on.
struct Passes {
    PassPattern pattern = PassPattern::OneWay;  ///< which way they run
    /// Nothing for a flat surface; else a cylinder with its axis along the feed, convex for a
    /// radius above 0, concave below; not 0.
    std::optional<double> surfaceRadius;
};

/// A point of the plane across the feed, from a pass's contact point.
struct ProfilePoint {
    double across;  ///< along c
    double up;      ///< along N
};

/// The scallop between two passes.
struct Scallop {
    double stepover;    ///< the distance between the passes along the surface
    double height;      ///< of the cusp above the design surface (along the radius on a cylinder)
    ProfilePoint cusp;  ///< where the passes' profiles cross, in the first pass's frame
};

/// Where the cutter reaches into a concave surface beside its contact point.
struct Gouge {
    double depth;        ///< how deep
    ProfilePoint where;  ///< the deepest point, in the pass's frame
};

/// A scallop, or the gouge that leaves none: exactly one of the two is set.
struct ScallopResult {
    std::optional<Scallop> scallop;  ///< the scallop, where the cutter does not gouge
    std::optional<Gouge> gouge;      ///< the gouge, where it does
};

/// The names the inputs of passes go by in a front, which the messages of Error name them by.
/// The defaults are the command line's options; a binding that takes keywords names those.
struct PassNames {
    std::string_view lead = "--lead";                     ///< the lead
    std::string_view tilt = "--tilt";                     ///< the tilt
    std::string_view surfaceRadius = "--surface-radius";  ///< the surface's radius
    std::string_view pattern = "--pattern";               ///< the pattern's name
    std::string_view stepover = "--stepover";             ///< a stepover
    std::string_view height = "--height";                 ///< a scallop height
};

/// The pattern named "one-way" or "zigzag", as the command line's --pattern takes it; Error for
/// any other name.
TORUS_SILHOUETTE_API PassPattern PassPatternNamed(std::string_view name);

/// "gouges: D mm deep at across U, up V", as the command line says it.
TORUS_SILHOUETTE_API std::string GougeText(const Gouge& gouge);

/// The scallop between passes @p stepover (> 0) apart, as `torus-silhouette scallop --stepover`
/// gives it. The cutter needs R >= 0 and r > 0. Throws Error for input the command refuses and
/// for a stepover wider than the cutter can bridge.
TORUS_SILHOUETTE_API ScallopResult ScallopForStepover(const Cutter& cutter, const PassPose& pose,
                                                      const Passes& passes, double stepover);

/// The largest stepover whose scallop does not exceed @p height (>= 0), with its cusp, as
/// `torus-silhouette scallop --height` gives it; where no stepover the cutter can bridge reaches
/// the height, the widest it can.
TORUS_SILHOUETTE_API ScallopResult StepoverForHeight(const Cutter& cutter, const PassPose& pose,
                                                     const Passes& passes, double height);

/// ScallopForStepover with the inputs named as @p names and @p passNames say.
TORUS_SILHOUETTE_API ScallopResult ScallopForStepover(const Cutter& cutter, const PassPose& pose,
                                                      const Passes& passes, double stepover,
                                                      const InputNames& names,
                                                      const PassNames& passNames);

/// StepoverForHeight with the inputs named as @p names and @p passNames say.
TORUS_SILHOUETTE_API ScallopResult StepoverForHeight(const Cutter& cutter, const PassPose& pose,
                                                     const Passes& passes, double height,
                                                     const InputNames& names,
                                                     const PassNames& passNames);

/// The machined profile of one pass, the lower boundary of the cutter's shadow cast along the
/// feed, from one end of the corner to the other: @p points points evenly along it (at least 2),
/// and the contact point 0, 0 and the ends of a flat seen edge on among them, as
/// `torus-silhouette profile` writes it with 1001.
TORUS_SILHOUETTE_API std::vector<ProfilePoint> PassProfile(const Cutter& cutter,
                                                           const PassPose& pose,
                                                           std::size_t points = 1001);

/// A point or a direction in double precision.
struct Vec3 {
    double x = 0;  ///< X
    double y = 0;  ///< Y
    double z = 0;  ///< Z
};

/// The tool at one instant of a five-axis move: the tip, and the axis from the tip toward the
/// spindle (any finite nonzero length).
struct Pose {
    Vec3 tip;            ///< the tip of the tool
    Vec3 axis{0, 0, 1};  ///< the tool axis, toward the spindle
};

/// The solid of a bull-nose end mill for the sweep: the flat end of radius R at the tip, the
/// corner torus of tube radius r whose centre circle of radius R lies r above the tip, and the
/// cylindrical shank of radius R + r from r up to fluteLength above the tip. Needs R >= 0,
/// r > 0 and fluteLength >= r (equal: no shank), all finite.
struct CutterSolid {
    double majorRadius = 3;   ///< R, the radius of the flat end and of the corner's centre circle
    double minorRadius = 2;   ///< r, the corner radius
    double fluteLength = 20;  ///< the height of the cutting part above the tip
};

/// The sampling of one move.
struct SweepOptions {
    /// Points around each grazing curve of the corner and along the shank and the flat end (more
    /// are inserted where a curve moves fast); at least 3.
    std::uint32_t sections = 360;
    /// Intervals of the move's parameter tau in [0, 1]; 0: DefaultSteps.
    std::uint64_t steps = 0;
};

/// Which surface of the cutter a vertex lies on.
enum class Part : std::uint8_t {
    Corner = 0,   ///< the corner torus
    FlatEnd = 1,  ///< the flat end
    Shank = 2     ///< the cylindrical shank
};

/// One vertex of the swept surface: a point of the cutter whose outward normal is perpendicular
/// to its own velocity at the instant tau.
struct SweepVertex {
    Vec3 point;   ///< where it is
    Vec3 normal;  ///< the cutter's outward unit normal there
    double tau;   ///< the instant, in [0, 1]
    Part part;    ///< the surface it lies on
};

/// Receives the swept surface of a move as it is made, strip by strip, so that nothing need be
/// held: a writer adds its own running offset to the indices.
class TORUS_SILHOUETTE_API SweepVisitor {
public:
    virtual ~SweepVisitor();
    /// The next vertex of the move; its index within the move is the number of vertices sent
    /// before it in this move.
    virtual void vertex(const SweepVertex& v) = 0;
    /// A triangle of vertices already sent, by their indices within the move; which side faces
    /// out of the swept volume is not promised.
    virtual void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) = 0;
};

/// The number of intervals of tau that keeps the tip within r/4 and the axis within 1 degree
/// between neighbouring instants of the move @p from to @p to, at least 1. Throws Error when it
/// would exceed 2^32.
TORUS_SILHOUETTE_API std::uint64_t DefaultSteps(const CutterSolid& cutter, const Pose& from,
                                                const Pose& to);

/// Sends the surface the cutter sweeps along the straight move @p from to @p to to @p visitor:
/// the tip on the straight line between the two tips, the axis turned at a constant rate in the
/// plane of the two axes. A move in which nothing moves sends nothing. Throws Error, before
/// sending anything, for a cutter, pose or option it cannot sweep; moves are independent, so
/// those of a path may run on any threads.
TORUS_SILHOUETTE_API void SweepMove(const CutterSolid& cutter, const Pose& from, const Pose& to,
                                    const SweepOptions& options, SweepVisitor& visitor);

/// How a tool path is written.
enum class PathFormat {
    Apt,  ///< APT cutter-location source: CUTTER/D, r, FROM/ and GOTO/x, y, z[, i, j, k], RAPID
    Csv   ///< rows x,y,z,i,j,k, a header line allowed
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
    /// COOLNT 2, FEDRAT 1"; empty when none, and always for rows.
    std::string ignoredNote() const;

private:
    friend struct PathSweeper;
    struct Moves;
    std::unique_ptr<Moves> moves_;
};

/// What the sweep of a whole path is asked for.
struct PathSweep {
    /// The cutter of every move; without it each move takes the path's last CUTTER before it, or
    /// else the default Cutter.
    std::optional<Cutter> cutter;
    std::optional<double>
        fluteLength;               ///< the shank's top above the tip; default twice the diameter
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
    std::vector<PathVertex> vertices;                     ///< in order
    std::vector<std::array<std::uint32_t, 3>> triangles;  ///< indices into this chunk's vertices
    std::size_t movesDone;                                ///< moves whose last piece this holds
};

/// Called with each chunk of a path's surface, in the path's order, on the calling thread.
using PathVisitor = std::function<void(const PathChunk&)>;

/// Throws Error unless @p sweep can be swept: 3 to 2^20 sections, steps up to 2^32, a cutter
/// with a corner radius above 0 and R >= 0, a flute length above 0 and not shorter than the
/// corner radius; named as @p names says.
TORUS_SILHOUETTE_API void CheckPathSweep(const PathSweep& sweep, const InputNames& names = {});

/// Sweeps every move @p source gives on @p jobs threads (1 to 1024; nothing: every core) and
/// hands the surface to @p visit chunk by chunk, the same chunks for any number of jobs, memory
/// bounded whatever the path's length. Throws Error for a request CheckPathSweep refuses, before
/// reading the path, and "line N: ..." for a statement or a move that cannot be swept.
TORUS_SILHOUETTE_API void SweepPath(PathSource& source, const PathSweep& sweep,
                                    std::optional<int> jobs, const PathVisitor& visit,
                                    const InputNames& names = {});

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
    /// Starts the regular file @p path. Throws std::runtime_error with the command line's
    /// sentence, "cannot write PATH", when it cannot be made.
    MeshFile(const std::string& path, MeshFormat format);
    /// Removes a file not closed.
    ~MeshFile();
    MeshFile(const MeshFile&) = delete;
    MeshFile& operator=(const MeshFile&) = delete;

    /// Adds @p chunk, whose triangles index its own vertices, after those added before: the
    /// chunks in the path's order. Throws Error for a triangle beyond the chunk's vertices, and
    /// std::runtime_error for a write that fails or a surface the format cannot hold.
    void write(const PathChunk& chunk);
    /// Writes what had to wait (counts, the faces after every vertex) and puts the file in
    /// place; nothing can be written after. Throws std::runtime_error for a write that fails.
    void close();

private:
    struct Output;
    std::unique_ptr<Output> output_;
};

/// One step of a scenario: a text typed into a field, or a button pressed.
struct Step {
    /// Which of the two.
    enum class Kind {
        Set,   ///< type text into the field named name
        Press  ///< press the button named name
    };
    Kind kind;         ///< which of the two
    std::string name;  ///< a field (TextGrandRayon, TextRayon, P1(1) to P1(3), TextAngle,
                       ///< PInter(1) to PInter(6), PInter(11), Text_Angle) or a button
                       ///< (Command1, Command2, Resolution, Command3, Command4, or its caption)
    std::string text;  ///< the text typed; empty for a press

    /// Types @p text into @p field.
    TORUS_SILHOUETTE_API static Step Set(std::string field, std::string text);
    /// Presses @p button.
    TORUS_SILHOUETTE_API static Step Press(std::string button);
};

/// Steps run in order from the window's initial texts.
using Scenario = std::vector<Step>;

/// What a press showed, in the order it came.
struct Event {
    /// What kind of event.
    enum class Kind {
        Press,    ///< a button was pressed; text is its name
        Message,  ///< the command showed a message box; text is the message
        Failure   ///< the command stopped on arithmetic it cannot carry out; text says which
    };
    Kind kind;         ///< what kind of event
    std::string text;  ///< its text
};

/// A field and the text it holds.
struct FieldText {
    std::string name;  ///< the field's name
    std::string text;  ///< its text
};

/// What a scenario left: every event and the fourteen fields.
struct ScenarioResult {
    std::vector<Event> events;      ///< in order
    std::vector<FieldText> fields;  ///< all fourteen, in the window's order
};

/// A scenario in the batch line's JSON form, [{"set": {"FIELD": "TEXT", ...}}, {"press":
/// "BUTTON"}, ...]. Throws Error, of kind WrongType for a value of the wrong kind.
TORUS_SILHOUETTE_API Scenario ReadScenario(std::string_view line);

/// Runs @p scenario from the initial texts, writing numbers with @p decimalSeparator, as
/// `torus-silhouette --headless` does.
TORUS_SILHOUETTE_API ScenarioResult RunScenario(const Scenario& scenario,
                                                const std::string& decimalSeparator = ".");

/// Runs every scenario on @p jobs threads (1 to 1024; nothing: every core) and gives their
/// results in the order given, as `torus-silhouette --headless --batch` does. A scenario that
/// cannot be run throws before any runs.
TORUS_SILHOUETTE_API std::vector<ScenarioResult> RunScenarios(
    const std::vector<Scenario>& scenarios, const std::string& decimalSeparator = ".",
    std::optional<int> jobs = std::nullopt);

/// The window's fourteen fields and five buttons without a window: one session from the
/// initial texts, driven a step at a time. A calculator moved from may only be assigned to or
/// destroyed.
class TORUS_SILHOUETTE_API Calculator {
public:
    /// A session that writes numbers with @p decimalSeparator and reads them with it or '.'.
    explicit Calculator(const std::string& decimalSeparator = ".");
    ~Calculator();
    /// Takes over @p other's session.
    Calculator(Calculator&& other) noexcept;
    /// Takes over @p other's session.
    Calculator& operator=(Calculator&& other) noexcept;

    /// Types @p text into the field named @p field.
    void set(std::string_view field, std::string text);
    /// Presses a button by name or caption and gives that press's events, the press first.
    std::vector<Event> press(std::string_view button);
    /// The text of the field named @p field.
    std::string text(std::string_view field) const;
    /// All fourteen fields, in the window's order.
    std::vector<FieldText> fields() const;
    /// The separator numbers are written with.
    const std::string& decimalSeparator() const;

private:
    struct Session;
    std::unique_ptr<Session> session_;
};

}  // namespace torus_silhouette
