/*
 * Reads an angles command line into a request, solves it and prints the angles as text or JSON.
 * ReadAnglesRequest does the parsing and yields nothing once help has been answered; RunAngles
 * turns that, a refusal or a finished answer into the exit status. The solver runs to its end
 * before anything is printed, so arguments refused by the reading or the solving leave no partial
 * answer on out.
 */
#include "commands/angles/angles_cli.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "cli/option_reader.h"
#include "io/output_file.h"
#include "io/standard_output.h"
#include "math/silhouette/every_angle.h"

namespace angles {

using calculator::InputError;

const std::string kAnglesUsage =
    "Usage: torus-silhouette angles --height Y [options]\n"
    "\n"
    "Every section angle theta in [0, 360) degrees at which the silhouette point's Y coordinate\n"
    "equals Y, for the whole displacement vector V (its Y component included):\n"
    "  Y(theta) = sin theta (R + r Vz / sqrt(Vz^2 + (Vx cos theta + Vy sin theta)^2))\n"
    "\n" +
    calculator::OptionUsage("--height Y", "the height (required)") + calculator::CutterUsage() +
    calculator::OptionUsage("--format F",
                            "text (one angle a line, in degrees) or json (default "
                            "text)") +
    "\n"
    "Angles come ascending, each once, in the shortest digits that read back to the same\n"
    "double. Where Y equals the height at every angle, the text output is 'every angle';\n"
    "where it equals it at none, 'no angle'.\n"
    "\n"
    "Example:\n"
    "  torus-silhouette angles --height 4.876\n";

using calculator::Shortest;

std::optional<AnglesRequest> ReadAnglesRequest(const std::vector<std::string>& args,
                                               std::ostream& out)
{
    // Optional, so that a height left out can be told from a height of 0, which is a valid
    // question.
    std::optional<double> height;
    AnglesRequest request;
    calculator::CutterOptions cutter;
    calculator::OptionReader options("angles", kAnglesUsage,
                                     calculator::MissingValue::UnknownOrMissing);
    options.number("--height", height);
    options.cutter(cutter);
    options.value("--format",
                  [&](const std::string& name) { request.json = calculator::JsonFormat(name); });
    // Comes before the check for --height, so that --help works without the required option.
    if (!options.read(args, out)) return std::nullopt;
    if (!height) throw InputError("--height is required");
    request.height = *height;
    request.cutter = cutter.cutter(calculator::FlatEndMill::Refused);
    return request;
}

int RunAngles(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    try {
        const std::optional<AnglesRequest> request = ReadAnglesRequest(args, out);
        if (!request) return 0;
        const solvers::EveryAngleResult result =
            solvers::EveryAngle(request->cutter, request->height);
        if (request->json) {
            nlohmann::ordered_json doc;
            doc["height"] = request->height;
            // Written beside the list, so that a reader can tell a height met at every angle from
            // one met at none without relying on the list's length.
            doc["every_angle"] = result.everyAngle;
            // Made an array explicitly: a fresh JSON value is null, and a height with no angle
            // would otherwise print null instead of [].
            doc["angles"] = nlohmann::ordered_json::array();
            for (const solvers::Angle& angle : result.angles)
                doc["angles"].push_back({{"degrees", angle.degrees},
                                         {"radians", angle.radians},
                                         {"tangent", angle.tangent}});
            out << doc.dump() << '\n';
        } else if (result.everyAngle) {
            out << "every angle\n";
        } else if (result.angles.empty()) {
            out << "no angle\n";
        } else {
            for (const solvers::Angle& angle : result.angles)
                out << Shortest(angle.degrees) << '\n';
        }
    } catch (const std::invalid_argument& e) {
        return calculator::Refuse(e, err);  // bad input, V = 0 among it
    }
    // A computed answer still ends in status 1 when OutputReached reports that it did not get out.
    return calculator::OutputReached(out, err) ? 0 : 1;
}

}  // namespace angles
