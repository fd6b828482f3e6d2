#pragma once

#include <array>
#include <cstddef>
#include <istream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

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

// A CUTTER statement's first two parameters: the diameter and the corner radius (0 when only
// the diameter is given).
struct PathCutter {
    double diameter = 0, cornerRadius = 0;
    std::size_t line = 0;
};

// The pose of six numbers x, y, z, i, j, k, or of the first three and `lastAxis` when `withAxis`
// is false: the axis made a unit vector. PathError "<where>: ..." for a number that is not finite,
// a coordinate beyond 1e100 in size or an axis of length 0.
PathPose CheckedPose(const std::array<double, 6>& v, bool withAxis,
                     const std::array<double, 3>& lastAxis, std::string_view where);

// One straight move between consecutive poses.
struct PathMove {
    std::size_t index = 0;  // from 0, over every move of the file, rapid ones included
    std::size_t line = 0;   // where the statement of its end pose starts
    PathPose from, to;
    bool rapid = false;
    std::optional<PathCutter> cutter;  // the last CUTTER before it
};

// A statement longer than this (continuations included) is refused.
inline constexpr std::size_t kMaxStatementBytes = std::size_t{1} << 20;

// Reads a tool path a move at a time from a stream: memory does not grow with the path's length.
// APT source: one statement a line, a line ending in '$' goes on on the next, '$$' starts a
// comment; CUTTER/D, r gives the cutter; FROM/ and GOTO/x, y, z[, i, j, k] give poses (the last
// axis when none is given, (0, 0, 1) at first); RAPID marks the next GOTO; every other record is
// counted by its word and otherwise ignored. CSV: x,y,z,i,j,k a row, a header line allowed.
// Every GOTO (or row) after the first pose is a move.
class PathReader {
public:
    PathReader(std::istream& in, PathFormat format);

    // The next move; false at the end of the path. A statement that cannot be read throws
    // PathError and the reader stays at it.
    bool next(PathMove& move);

    // How many records of each word were read and ignored, so far.
    const std::map<std::string, std::size_t>& ignored() const { return ignored_; }

private:
    bool nextStatement(std::string& statement);
    bool aptMove(const std::string& statement, PathMove& move);
    bool csvMove(const std::string& row, PathMove& move);
    bool advance(const PathPose& pose, bool rapid, PathMove& move);
    void ignore(std::string word);

    std::istream& in_;
    PathFormat format_;
    std::size_t lineNumber_ = 0;     // of the last physical line read
    std::size_t statementLine_ = 0;  // where the statement being read starts
    bool failed_ = false;
    std::optional<PathPose> last_;
    std::array<double, 3> axis_{0, 0, 1};
    bool rapidNext_ = false;
    bool headerChecked_ = false;
    std::size_t moves_ = 0;
    std::optional<PathCutter> cutter_;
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
