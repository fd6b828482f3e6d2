/*
 * Runs the scallop command from its arguments to its exit status. An OptionReader stores the
 * options in a ScallopOptions, whose answer() computes the result and hands back the passes with
 * it. Refused arguments and a gouging cutter end the run with a message on `err` before any result
 * is written; otherwise the same scallop goes to `out` as text lines or as JSON.
 */
#include "commands/scallop/scallop_cli.h"

#include "cli/option_reader.h"
#include "cli/pass_options.h"
#include "cli/scallop_options.h"
#include "io/output_file.h"
#include "io/standard_output.h"

namespace scallop {

using calculator::InputError;

const std::string kScallopUsage =
    "Usage: torus-silhouette scallop (--stepover S | --height H) [options]\n"
    "\n"
    "The scallop a bull-nose cutter leaves between neighbouring passes: where their machined\n"
    "profiles (the cutter's shadow cast along the feed) cross, and how high that cusp stands\n"
    "above the design surface; or, given a height, the largest stepover whose scallop stays\n"
    "within it. The surface frame: f the feed, N the surface normal out of the material,\n"
    "c = N x f across the feed; the axis is (sin L cos T, sin T, cos L cos T) in (f, c, N).\n"
    "\n" +
    calculator::OptionUsage("--stepover S", "the distance between passes along the surface") +
    calculator::OptionUsage("--height H", "the scallop height to keep within, instead") +
    calculator::PassUsage() +
    calculator::OptionUsage("--format F", "text (one 'name value' a line) or json (default text)") +
    "\n"
    "The cusp is given in the first pass's frame: across (along c) and up (along N) from its\n"
    "contact point. Zig-zag leaves two cusps in turn, between a pass and its neighbour along c\n"
    "and between that neighbour and the next: the scallop is the higher, and the text adds\n"
    "both heights (JSON: cusps). The cutter cuts up to its flute length: passes that would meet\n"
    "only above it are refused, and passes that meet on the shank are said to leave a wall\n"
    "rather than a scallop (JSON: on, the cutter's part at the cusp: flat, corner or shank).\n"
    "A cutter that reaches into a concave surface beside its contact gouges: then the depth\n"
    "and where go to standard error and the status is 1.\n"
    "\n"
    "Example:\n"
    "  torus-silhouette scallop --diameter 10 --corner-radius 2 --lead 10 --tilt 5 --stepover 4\n";

using calculator::Shortest;

int RunScallop(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    bool json = false;
    calculator::ScallopOptions scallop;
    calculator::OptionReader options("scallop", kScallopUsage);
    // Every option has to be registered before read(), which runs the handlers.
    scallop.addTo(options);
    options.value("--format",
                  [&](const std::string& name) { json = calculator::JsonFormat(name); });
    machining::ScallopAnswer answer;
    machining::Passes passes;
    try {
        // False means that --help was dealt with, so there is nothing to compute.
        if (!options.read(args, out)) return 0;
        answer = scallop.answer(passes);
    } catch (const std::invalid_argument& e) {
        return calculator::Refuse(e, err);
    }
    // A gouge comes back as a value, not as an exception, and has to be tested before
    // answer.scallop is used. The arguments were valid, hence status 1 and not 2.
    if (answer.refusal == machining::Refusal::Gouges) {
        err << "torus-silhouette: " << calculator::GougeText(answer.gouge) << '\n';
        return 1;
    }
    const machining::Scallop& s = answer.scallop;
    if (json) {
        out << calculator::ScallopJson(s, passes, scallop.pass.fluteLength()) << '\n';
    } else {
        out << "stepover " << Shortest(s.stepover) << '\n'
            << "scallop_height " << Shortest(s.height) << '\n'
            << "cusp_across " << Shortest(s.cusp.across) << '\n'
            << "cusp_up " << Shortest(s.cusp.up) << '\n';
        // With two cusps scallop_height is the higher: heights of 0.1 and 0.16 print
        // scallop_height 0.16, then both. With one cusp these lines would only repeat it.
        if (s.cuspCount == 2)
            out << "first_cusp_height " << Shortest(s.cusps[0].height) << '\n'
                << "second_cusp_height " << Shortest(s.cusps[1].height) << '\n';
        if (s.on == machining::Part::Shank) out << calculator::kOnShankText << '\n';
    }
    // Tested last, once everything has been written: output that did not arrive turns a computed
    // answer into status 1.
    return calculator::OutputReached(out, err) ? 0 : 1;
}

}  // namespace scallop
