// Arbitrary bytes as a tool path, CSV when the first byte is odd and APT otherwise: the reader
// either gives every move, numbered from 0 with finite tips and unit axes, or refuses one statement
// naming a line of the input, and reads nothing after it. Then the sweep command on the same
// file: a whole CSV of finite numbers and status 0, or status 2, one line naming the line of the
// input, and nothing written.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const auto format = data[0] & 1 ? calculator::PathFormat::Csv : calculator::PathFormat::Apt;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    // A last line without its newline is a line too.
    const std::size_t lines =
        static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n')) +
        (input.empty() || input.back() == '\n' ? 0 : 1);
    std::istringstream in(input);
    calculator::PathReader reader(in, format);
    calculator::PathMove move;
    std::size_t moves = 0, lastLine = 0;
    try {
        while (reader.next(move)) {
            Check(move.index == moves++, "moves are numbered from 0 in order");
            Check(move.line > lastLine && move.line <= lines, "a move's line is in the input");
            lastLine = move.line;
            Check(Finite(move.from.tip) && Finite(move.to.tip), "tips are finite");
            Check(Unit(move.from.axis) && Unit(move.to.axis), "axes are unit vectors");
            Check(format == calculator::PathFormat::Apt || !move.rapid, "CSV has no rapids");
            if (move.cutter)
                Check(std::isfinite(move.cutter->diameter) &&
                          std::isfinite(move.cutter->cornerRadius) && move.cutter->line < move.line,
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
    Check(reader.ignored().size() <= 65, "the ignored words stay few");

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
        Check(said.rfind("torus-silhouette: line ", 0) == 0 && said.find('\n') == said.size() - 1,
              "a refused path gets one line naming its line");
    } else {
        Check(status == 0, "a path is swept or refused");
        Check(written.rfind("x,y,z,nx,ny,nz,move,tau,part\n", 0) == 0, "the CSV has its header");
        Check(!HasInfOrNan(written), "every number written is finite");
    }
    return 0;
}
