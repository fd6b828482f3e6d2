/*
 * Turns the options of the angles command into a cutter and a height, asks the solver for the
 * matching section angles and prints them as text or JSON. The options are read in one pass, a
 * repeated height, vector or format replacing the earlier one, and the radii are settled only
 * after that pass. Results reach the output stream only once the whole command line has been
 * accepted, so a bad argument leaves no partial answer there.
 */
#include "angles/angles_cli.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <optional>

#include "calculator/cutter_options.h"
#include "solvers/every_angle.h"

namespace angles {

using calculator::ArgumentError;

const char* const kAnglesUsage =
    "Usage: torus-silhouette angles --height Y [options]\n"
    "\n"
    "Every section angle theta in [0, 360) degrees at which the silhouette point's Y coordinate\n"
    "equals Y, for the whole displacement vector V (its Y component included):\n"
    "  Y(theta) = sin theta (R + r Vz / sqrt(Vz^2 + (Vx cos theta + Vy sin theta)^2))\n"
    "\n"
    "  --height Y               the height (required)\n"
    "  --major-radius R         distance from the axis to the tube's centre (default 4)\n"
    "  --minor-radius r         radius of the tube (default 4)\n"
    "  --diameter D --corner-radius r\n"
    "                           a bull-nose cutter instead: R = D/2 - r\n"
    "  --vector X,Y,Z           the displacement V (default 100.0789,0,1)\n"
    "  --format F               text (one angle a line, in degrees) or json (default text)\n"
    "\n"
    "Angles come ascending, each once, in the shortest digits that read back to the same\n"
    "double. Where Y equals the height at every angle, the text output is 'every angle'.\n"
    "\n"
    "Example:\n"
    "  torus-silhouette angles --height 4.876\n";

namespace {

std::string Shortest(double v)
{
    char buf[32];
    return {buf, std::to_chars(buf, buf + sizeof buf, v).ptr};
}

}  // namespace

int RunAngles(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    solvers::Cutter cutter;
    std::optional<double> height;
    bool json = false;
    try {
        calculator::CutterOptions options;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            // Tested before the check for a value because help takes none. Options to its left
            // have been parsed by now and can fail first.
            if (a == "--help" || a == "-h") {
                out << kAnglesUsage;
                return 0;
            }
            // Every option from here on takes a value, so a last argument standing alone is an
            // error whether or not its name is known.
            if (i + 1 >= args.size())
                throw ArgumentError("unknown argument or missing value: " + a);
            const std::string& value = args[++i];
            if (a == "--height") {
                height = calculator::OptionNumber(a, value);
            } else if (a == "--vector") {
                const calculator::Vector v = calculator::OptionVector(a, value);
                cutter.Vx = v.x, cutter.Vy = v.y, cutter.Vz = v.z;
            } else if (a == "--format") {
                if (value != "text" && value != "json")
                    throw ArgumentError("unknown format '" + value + "' (text or json)");
                json = value == "json";
            } else if (!options.take(a, value)) {
                throw ArgumentError("unknown argument '" + a + "' (see angles --help)");
            }
        }
        // The optional tells a height of 0, which is valid, from no height at all.
        if (!height) throw ArgumentError("--height is required");
        // Read after the loop because the diameter and the corner radius may come in either order:
        // D = 10 with corner radius 2 makes R = 10/2 - 2 = 3.
        const auto radii = options.radii();
        cutter.R = radii.R;
        cutter.r = radii.r;
        const solvers::EveryAngleResult result = solvers::EveryAngle(cutter, *height);
        if (json) {
            nlohmann::ordered_json doc;
            doc["height"] = *height;
            doc["every_angle"] = result.everyAngle;
            // Created as an array up front, so that a result with no angles still prints [] under
            // this key.
            doc["angles"] = nlohmann::ordered_json::array();
            for (const solvers::Angle& angle : result.angles)
                doc["angles"].push_back({{"degrees", angle.degrees},
                                         {"radians", angle.radians},
                                         {"tangent", angle.tangent}});
            out << doc.dump() << '\n';
        } else if (result.everyAngle) {
            out << "every angle\n";
        } else {
            for (const solvers::Angle& angle : result.angles)
                out << Shortest(angle.degrees) << '\n';
        }
    } catch (const std::invalid_argument& e) {
        // Only invalid_argument is turned into a status here; an exception of another type passes
        // to the caller.
        err << "torus-silhouette: " << e.what() << '\n';
        return 2;
    }
    // A stream that failed while the answer was written gives status 1.
    return out ? 0 : 1;
}

}  // namespace angles
