// The curve, angles, scallop and profile command lines on arbitrary arguments. The input is
// arguments separated by NUL bytes; the first byte picks the command (modulo 4, in that order). -o
// is dropped (no files are written), plots are asked as CSV, and requests of more than 10^5
// sections are skipped: what they cost is time, which the benchmarks measure. Bad arguments exit
// with status 2 and say why on standard error; otherwise the output holds no infinity and no NaN,
// and the angles for the opposite height are those turned by half a turn.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "commands/angles/angles_cli.h"
#include "commands/curve/curve_cli.h"
#include "commands/profile/profile_cli.h"
#include "commands/scallop/scallop_cli.h"
#include "invariants.h"

namespace {

// Keeps the first bytes written for the checks and fails past a few megabytes, so that a long
// output stops the command early.
class Capped : public std::streambuf {
public:
    std::string kept;

protected:
    int overflow(int c) override
    {
        if (c == traits_type::eof()) return 0;
        if (++written_ > (std::size_t{4} << 20)) return traits_type::eof();
        if (kept.size() < (std::size_t{64} << 10)) kept.push_back(static_cast<char>(c));
        return c;
    }

private:
    std::size_t written_ = 0;
};

// The last value given to an option, as the command line reads it, or its default.
double Last(const std::vector<std::string>& args, const char* option, double otherwise)
{
    for (std::size_t i = args.size(); i-- > 1;)
        if (args[i - 1] == option) return std::strtod(args[i].c_str(), nullptr);
    return otherwise;
}

// The angles for the opposite height are those turned by half a turn. Held where the tests'
// table holds it: feeds whose Vz is 0 or at least a millionth of the rest, heights 0 or at least
// 1e-15 of the radii. Far below either, the squared polynomial that guides the search loses Vz's
// terms to rounding (from about 1e-8), or has roots too far apart in size for the one scale its
// critical points are found on (from about 1e-18), and what the search promises there is only
// that nothing breaks.
void CheckHalfTurn(const std::vector<std::string>& args)
{
    std::ostringstream help;
    const std::optional<angles::AnglesRequest> request = angles::ReadAnglesRequest(args, help);
    if (!request) return;
    const geometry::Cutter& k = request->cutter;
    const double y = request->height;
    if (k.Vz != 0 && std::fabs(k.Vz) < 1e-6 * std::max(std::fabs(k.Vx), std::fabs(k.Vy))) return;
    if (y != 0 && std::fabs(y) < 1e-15 * (std::fabs(k.R) + std::fabs(k.r))) return;
    const std::string failure =
        AntisymmetryFailure(k, y, solvers::EveryAngle(k, y), solvers::EveryAngle(k, -y));
    if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
    Check(failure.empty(), "the angles for -y are those for y turned by 180 degrees");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    enum Command { Curve, Angles, Scallop, Profile };
    const auto command = static_cast<Command>(data[0] % 4);
    const bool angles = command == Angles;
    std::vector<std::string> args;
    std::string current;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    if (!current.empty()) args.push_back(current);
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" || args[i] == "--output") args[i] = "--format";
        // The options' "--name=value" form, too: no file is written, no plot drawn.
        if (args[i].rfind("--output=", 0) == 0) args[i] = "--format=" + args[i].substr(9);
        if (args[i] == "--format=svg" || args[i] == "--format=png") args[i] = "--format=csv";
        if (args[i] == "--format" && i + 1 < args.size() &&
            (args[i + 1] == "svg" || args[i + 1] == "png"))
            args[i + 1] = "csv";
    }
    if (command == Curve) {
        const double span = Last(args, "--to", 360) - Last(args, "--from", 0);
        if (!(span / Last(args, "--step", 1) <= 1e5)) return 0;
    }

    Capped sink;
    std::ostream out(&sink);
    std::ostringstream err;
    const int status = command == Angles    ? angles::RunAngles(args, out, err)
                       : command == Scallop ? scallop::RunScallop(args, out, err)
                       : command == Profile ? profile::RunProfile(args, out, err)
                                            : curve::RunCurve(args, out, err);
    Check(status == 0 || status == 1 || status == 2, "the exit status is 0, 1 or 2");
    if (status == 1 && (command == Scallop || command == Profile)) {
        // Nothing is written to a file here, so the one way to fail is to gouge.
        Check(sink.kept.empty(), "a gouging cutter writes no output");
        Check(err.str().rfind("torus-silhouette: gouges: ", 0) == 0,
              "a gouging cutter says so, with the depth and where");
    }
    if (status == 2) {
        Check(sink.kept.empty(), "refused arguments write no output");
        const std::string e = err.str();
        Check(e.rfind("torus-silhouette: ", 0) == 0 && e.back() == '\n',
              "refused arguments are said on standard error");
    }
    if (status == 0) {
        bool help = false;
        for (const std::string& a : args) help = help || a == "--help" || a == "-h";
        if (!help) Check(!HasInfOrNan(sink.kept), "no infinity or NaN in the output");
        if ((angles || command == Scallop) && !help && !sink.kept.empty() &&
            sink.kept.front() == '{')
            Check(!nlohmann::json::parse(sink.kept, nullptr, false).is_discarded(),
                  "the angles and scallop documents are JSON");
        if (angles) CheckHalfTurn(args);
    }
    return 0;
}
