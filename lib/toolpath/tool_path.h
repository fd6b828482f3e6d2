#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <istream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "math/swept/swept_surface.h"

namespace calculator {

// "line N: ", the start of every refusal that names where in a path file it happened.
inline std::string LineText(std::size_t line) { return "line " + std::to_string(line) + ": "; }

// A statement of a tool path that cannot be read; what() is "line N: ..." with the line where
// the statement starts.
class PathError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// APT cutter-location source, or rows of x,y,z,i,j,k.
enum class PathFormat { Apt, Csv };

// Csv for a name ending in .csv (any case), Apt otherwise.
PathFormat PathFormatOf(std::string_view fileName);

// The tip and the unit tool axis, from the tip toward the spindle.
struct PathPose {
    std::array<double, 3> tip{}, axis{0, 0, 1};
};

// A CUTTER or TLDATA statement's cutter: the diameter and the corner radius (0 when only the
// diameter is given: a flat end mill), and the height of its cutting part when the statement
// gives one above 0 (CUTTER's seventh value, TLDATA's length).
struct PathCutter {
    double diameter = 0, cornerRadius = 0;
    std::optional<double> length;
    std::size_t line = 0;
};

// The pose of six numbers x, y, z, i, j, k, or of the first three and `lastAxis` when `withAxis`
// is false: the axis made a unit vector. PathError "<where>: ..." for a number that is not finite,
// a coordinate beyond 1e100 in size or an axis of length 0.
PathPose CheckedPose(const std::array<double, 6>& v, bool withAxis,
                     const std::array<double, 3>& lastAxis, std::string_view where);

// One move between consecutive poses: the tip on a straight line, or on the arc of a CIRCLE or a
// span of a NURBS curve (the path's ends are the poses' tips, to within the file's rounding).
struct PathMove {
    std::size_t index = 0;  // from 0, over every move of the file, rapid ones included
    std::size_t line = 0;   // where the statement of its end pose starts
    PathPose from, to;
    swept::TipPath path;  // how the tip goes from `from` to `to`
    bool rapid = false;
    std::optional<PathCutter> cutter;  // the last CUTTER or TLDATA before it
};

// A statement longer than this (continuations included) is refused.
inline constexpr std::size_t kMaxStatementBytes = std::size_t{1} << 20;

// The most control points (and knots) of a NURBS block.
inline constexpr std::size_t kMaxCurvePoints = std::size_t{1} << 20;

// A point on a CIRCLE within this of its radius lies on it (millimetres, and a millionth of the
// radius besides): the file's own rounding.
inline constexpr double kOnCircle = 0.01;

// The note's key for the values of a GOTO or FROM past its sixth, counted and ignored.
inline constexpr char kExtraGotoValues[] = "GOTO values past the sixth";

// Reads a tool path a move at a time from a stream: memory does not grow with the path's length
// (but for a NURBS block's own points). Lines end in LF, CR or CRLF; a UTF-8 byte-order mark at
// the start is skipped.
//
// APT source, one statement a line: a line ending in '$' goes on on the next; '$$' starts a
// comment, and a comment ending in a single '$' goes on over the next line too. Each record is
// read to its meaning or refused with its line:
// - CUTTER/D, CUTTER/D, r and CUTTER/D, r, e, f, a, b, h (e, f 0 or the corner's centre, no
//   angles; h the cutting height), TLDATA/MILL, D, R[, L, ...] give the cutter; r = 0 is a flat
//   end mill;
// - FROM/ and GOTO/x, y, z[, i, j, k] give poses (the axis of the last pose or TLAXIS/i, j, k
//   when none is given, (0, 0, 1) at first); values past the sixth are counted and ignored;
//   GODLTA/dx, dy, dz (or GODLTA/d along the axis) moves by that much;
// - CIRCLE/xc, yc, zc, i, j, k, r[, ...][, TIMES, n] and the GOTO after it: the tip on the arc,
//   counter-clockwise about (i, j, k), a full circle when the GOTO returns to the start (n full
//   circles with TIMES), a helix when it changes height along (i, j, k);
// - NURBS/ and its KNOT/ and CNTRL/x, y, z[, w] statements: the tip on the curve, from the first
//   control point (where the tool is) to the last, a move a knot span;
// - CYCLE/DRILL|DEEP|BRKCHP|TAP|BORE|REAM|... with its depth (FEDTO, DEPTH or the first number)
//   up to CYCLE/OFF: each GOTO is reached at rapid, then plunged that deep along the axis and
//   retracted at rapid;
// - UNITS/MM or INCH(ES): inches are converted to millimetres; MSYS/x, y, z, X, Y: the poses
//   after it are in that coordinate system, and are turned into the part's;
// - RAPID marks the next move as a rapid one;
// - CUTCOM (but CUTCOM/OFF), COPY, TRACUT, INDEX, GOHOME and RETRCT, which move the tool in a
//   way not read here, are refused, and so are a part program's motions (GOFWD, GOLFT, INDIRV,
//   PSIS, ...), which reach poses the file does not hold;
// - every other record is counted by its word and otherwise ignored.
// CSV: x,y,z,i,j,k a row, a header line allowed. Every GOTO (or row) after the first pose is a
// move.
class PathReader {
public:
    PathReader(std::istream& in, PathFormat format);

    // The next move; false at the end of the path. A statement that cannot be read throws
    // PathError (once the moves before it are given) and the reader stays at it.
    bool next(PathMove& move);

    // How many records of each word were read and ignored, so far.
    const std::map<std::string, std::size_t>& ignored() const { return ignored_; }

    // Whether a UNITS/INCH(ES) has been read.
    bool inches() const { return inches_; }

    // The note a sweep gives of the path read so far: that it was read in inches, and the
    // records read and ignored; empty when there is neither.
    std::string note() const;

private:
    struct Transform {
        std::array<double, 3> origin, x, y, z;
    };
    struct Arc {
        std::size_t line;
        std::array<double, 3> centre, normal;
        double radius;
        std::uint64_t times;
    };
    struct Cycle {
        std::size_t line;
        double depth;
    };
    struct Curve {
        std::size_t line;
        std::optional<std::size_t> order;
        std::vector<double> knots;
        std::vector<swept::Vec3> points;
        std::vector<double> weights;
    };

    bool readLine(std::string_view& text);
    bool nextStatement(std::string& statement);
    void aptStatement(const std::string& statement);
    void csvRow(const std::string& row);
    void finish();
    void push(const PathPose& pose, bool rapid, const swept::TipPath& path, std::size_t line);
    void ignore(std::string word);

    PathPose pose(const std::vector<std::string_view>& fields, std::string_view word);
    void gotoStatement(const std::vector<std::string_view>& fields, std::string_view word);
    void godlta(const std::vector<std::string_view>& fields);
    void cutter(const std::vector<std::string_view>& fields);
    void tldata(const std::vector<std::string_view>& fields);
    void circle(const std::vector<std::string_view>& fields);
    swept::TipPath arcTo(const PathPose& end);
    void nurbs(const std::vector<std::string_view>& fields);
    void knot(const std::vector<std::string_view>& fields);
    void controlPoint(const std::vector<std::string_view>& fields, std::string_view word);
    void finishCurve();
    void cycle(const std::vector<std::string_view>& fields);
    void units(const std::vector<std::string_view>& fields);
    void msys(const std::vector<std::string_view>& fields);
    void tlaxis(const std::vector<std::string_view>& fields);

    std::array<double, 3> toPart(std::array<double, 3> point) const;
    std::array<double, 3> turnToPart(const std::array<double, 3>& direction) const;
    double length(double v) const { return scale_ == 1 ? v : v * scale_; }

    std::istream& in_;
    PathFormat format_;
    std::size_t lineNumber_ = 0;     // of the last physical line read
    std::size_t statementLine_ = 0;  // where the statement being read starts
    bool failed_ = false, ended_ = false, inComment_ = false;
    std::optional<PathError> deferred_;  // refused once the moves before it are given
    std::deque<PathMove> pending_;
    std::optional<PathPose> last_;
    std::array<double, 3> axis_{0, 0, 1};
    bool rapidNext_ = false;
    bool headerChecked_ = false;
    std::size_t moves_ = 0;
    std::optional<PathCutter> cutter_;
    bool inches_ = false;
    double scale_ = 1;
    std::optional<Transform> msys_;
    std::optional<Arc> arc_;
    std::optional<Cycle> cycle_, lastCycle_;
    std::optional<Curve> curve_;
    std::map<std::string, std::size_t> ignored_;
    std::string line_;
};

// "COOLNT 1, FEDRAT 12": the counts of ignored records, by word in alphabetical order; empty
// when nothing was ignored.
std::string IgnoredSummary(const std::map<std::string, std::size_t>& ignored);

// "read and ignored: COOLNT 1, FEDRAT 12", the note a sweep gives of them; empty when nothing
// was ignored.
std::string IgnoredNote(const std::map<std::string, std::size_t>& ignored);

}  // namespace calculator
