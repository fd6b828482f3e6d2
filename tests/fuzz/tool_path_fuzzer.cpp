// Arbitrary bytes as a tool path, CSV when the first byte is odd and APT otherwise: the reader
// either gives every move, numbered from 0 with finite tips and unit axes, its arc or curve
// joining its two poses, or refuses one statement naming a line of the input, and reads nothing
// after it. Then the sweep command on the same file: a whole CSV of finite numbers and status 0,
// or status 2, one line naming the line of the input (or saying the path has no cutting move),
// and nothing written.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "commands/sweep/sweep_cli.h"
#include "invariants.h"
#include "toolpath/tool_path.h"

namespace {

bool Finite(const std::array<double, 3>& v)
{
    return std::all_of(v.begin(), v.end(), [](double c) { return std::isfinite(c); });
}

bool Unit(const std::array<double, 3>& a)
{
    return std::abs(std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]) - 1) < 1e-15;
}

swept::Pose ToPose(const calculator::PathPose& p)
{
    return {{p.tip[0], p.tip[1], p.tip[2]}, {p.axis[0], p.axis[1], p.axis[2]}};
}

// The move's path starts at its first pose's tip and ends at its second's, to within the file's
// rounding as the reader allows it (a circle's or a curve's own tolerance, and the arithmetic).
bool Joins(const calculator::PathMove& move)
{
    if (move.path.kind == swept::TipPath::Kind::Line) return true;
    const swept::Pose from = ToPose(move.from), to = ToPose(move.to);
    for (const auto& [tau, pose] : {std::pair{0.0, from}, std::pair{1.0, to}}) {
        const swept::Vec3 p = swept::PoseAt(from, to, move.path, tau).tip;
        const double size =
            std::max({std::abs(pose.tip.x), std::abs(pose.tip.y), std::abs(pose.tip.z), 1.0});
        const double gap = std::max(
            {std::abs(p.x - pose.tip.x), std::abs(p.y - pose.tip.y), std::abs(p.z - pose.tip.z)});
        if (!(gap <= 2 * calculator::kOnCircle + 1e-6 * size)) return false;
    }
    return true;
}

// Line ends as the reader counts them: LF, CR and CRLF, and a last line without one.
std::size_t Lines(const std::string& s)
{
    std::size_t lines = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        if (s[i] == '\n' || s[i] == '\r') ++lines;
    }
    return lines + (s.empty() || s.back() == '\n' || s.back() == '\r' ? 0 : 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const auto format = data[0] & 1 ? calculator::PathFormat::Csv : calculator::PathFormat::Apt;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t lines = Lines(input);
    std::istringstream in(input);
    calculator::PathReader reader(in, format);
    calculator::PathMove move;
    std::size_t moves = 0, lastLine = 0;
    try {
        while (reader.next(move)) {
            Check(move.index == moves++, "moves are numbered from 0 in order");
            // A drilled hole's three moves, and a curve's spans, share their statement's line.
            Check(move.line >= std::max<std::size_t>(lastLine, 1) && move.line <= lines,
                  "a move's line is in the input, in order");
            lastLine = move.line;
            Check(Finite(move.from.tip) && Finite(move.to.tip), "tips are finite");
            Check(Unit(move.from.axis) && Unit(move.to.axis), "axes are unit vectors");
            Check(format == calculator::PathFormat::Apt || !move.rapid, "CSV has no rapids");
            Check(format == calculator::PathFormat::Apt ||
                      move.path.kind == swept::TipPath::Kind::Line,
                  "CSV has straight moves only");
            Check(Joins(move), "an arc or a curve joins its move's poses");
            if (move.cutter)
                Check(std::isfinite(move.cutter->diameter) &&
                          std::isfinite(move.cutter->cornerRadius) &&
                          (!move.cutter->length ||
                           (std::isfinite(*move.cutter->length) && *move.cutter->length > 0)) &&
                          move.cutter->line < move.line,
                      "a cutter is finite and comes before its move");
        }
    } catch (const calculator::PathError& e) {
        const std::string what = e.what();
        Check(what.rfind("line ", 0) == 0, "a refusal names its line");
        std::size_t line = 0;
        std::size_t digits = 5;
        while (digits < what.size() && what[digits] >= '0' && what[digits] <= '9')
            line = 10 * line + static_cast<std::size_t>(what[digits++] - '0');
        Check(digits > 5 && what.compare(digits, 2, ": ") == 0, "line N: ...");
        Check(line > lastLine && line <= lines,
              "the refused line is in the input, after the moves");
        Check(!reader.next(move), "nothing is read after a refusal");
    }
    // 64 words, the rest counted together, and the values past a GOTO's sixth.
    Check(reader.ignored().size() <= 66, "the ignored words stay few");

    static const std::string file = (std::filesystem::temp_directory_path() /
                                     ("tool_path_fuzzer_" + std::to_string(getpid()) + ".path"))
                                        .string();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << input;
    std::vector<std::string> args = {file,
                                     "--sections",
                                     "3",
                                     "--steps",
                                     "1",
                                     "--jobs",
                                     size % 2 ? "2" : "1",
                                     "--format",
                                     "csv",
                                     "--input",
                                     format == calculator::PathFormat::Csv ? "csv" : "apt"};
    if (data[0] & 2) args.push_back("--rapids");
    std::ostringstream out, err;
    const int status = sweep::RunSweep(args, out, err);
    std::filesystem::remove(file);
    const std::string written = out.str(), said = err.str();
    if (status == 2) {
        Check(written.empty(), "a refused path writes nothing");
        const bool named = said.rfind("torus-silhouette: line ", 0) == 0;
        const bool empty = said.rfind("torus-silhouette: " + file + " has no cutting move", 0) == 0;
        Check((named || empty) && said.find('\n') == said.size() - 1,
              "a refused path gets one line naming its line, or saying it has no cutting move");
    } else {
        Check(status == 0, "a path is swept or refused");
        Check(written.rfind("x,y,z,nx,ny,nz,move,tau,part\n", 0) == 0, "the CSV has its header");
        Check(!HasInfOrNan(written), "every number written is finite");
    }
    return 0;
}
