/*
 * Computes the machined profile of one cutter pass and writes it as rows, JSON or a picture.
 * Arguments are read and checked, and the scallop or gouge solved, inside one try block, so bad
 * input is refused before an output file is opened. What the solver finds goes into a Sheet, which
 * the picture writer draws from. A gouge is a result rather than bad input: it stops the text
 * formats at once, while a picture is still written before the failing status is returned.
 */
#include "commands/profile/profile_cli.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "cli/option_reader.h"
#include "cli/pass_options.h"
#include "commands/profile/profile_plot.h"
#include "io/output_file.h"

namespace profile {

using calculator::InputError;

const std::string kProfileUsage =
    "Usage: torus-silhouette profile [options]\n"
    "\n"
    "The machined profile of one pass of a bull-nose cutter: the lower boundary of its shadow\n"
    "cast along the feed onto the plane across it, from one end to the other (the corner and,\n"
    "once tilted, the shank's side up to the flute length and the rim of its top), as rows\n"
    "'across,up' from the contact point (0,0 among them). SVG and PNG draw it as a setup\n"
    "sheet: given --stepover, with the neighbouring passes, the cusps and their figures. A\n"
    "cutter that gouges a concave surface is drawn with the gouge marked, and the status is 1.\n"
    "\n" +
    calculator::PassUsage() +
    calculator::OptionUsage("--stepover S", "draw the neighbouring pass S away (SVG and PNG)") +
    calculator::OptionUsage("--format F", "csv, json, svg or png (default: from -o, else csv)") +
    calculator::OutputUsage() +
    "\n"
    "Example:\n"
    "  torus-silhouette profile --diameter 10 --corner-radius 2 --lead 10 --tilt 5 \\\n"
    "      --stepover 4 -o scallop.png\n";

namespace {

enum class Format { Csv, Json, Svg, Png };

// Serves both the --format option and the choice of a format from the output file's name.
constexpr std::pair<std::string_view, Format> kFormatNames[] = {
    {"csv", Format::Csv}, {"json", Format::Json}, {"svg", Format::Svg}, {"png", Format::Png}};

using calculator::Shortest;

// Dense enough to draw at any size a page holds.
constexpr std::size_t kRows = 1001;

}  // namespace

// The exit paths keep their order: arguments first, then a gouge in a text format, then the
// output, and last the gouge that was drawn.
int RunProfile(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::optional<double> stepover;
    std::optional<Format> format;
    std::string output;
    calculator::PassOptions pass;
    calculator::OptionReader options("profile", kProfileUsage);
    pass.addTo(options);
    options.number("--stepover", stepover);
    for (const char* name : {"-o", "--output"})
        options.value(name, [&](const std::string& file) { output = file; });
    options.value("--format", [&](const std::string& name) {
        format = calculator::FormatNamed(name, kFormatNames);
        if (!format) throw InputError("unknown format '" + name + "' (csv, json, svg or png)");
    });
    Sheet sheet;
    std::optional<machining::ScallopAnswer> answer;
    try {
        if (!options.read(args, out)) return 0;
        if (stepover) calculator::CheckedStepover("--stepover", *stepover);
        // The two empty places are the scallop and the gouge, filled in once the solver has
        // answered.
        sheet = {pass.cutter(),      pass.pose(),  pass.passes(),
                 pass.fluteLength(), std::nullopt, std::nullopt};
        // An explicit --format wins over the file's name; with neither, the format is CSV.
        if (!format && !output.empty())
            format = calculator::FormatOfOutput(output, kFormatNames, "csv, json, svg or png");
        if (!format) format = Format::Csv;
        const bool plot = *format == Format::Svg || *format == Format::Png;
        // Refused here, while no output has been opened, so an unavailable picture leaves no file
        // behind.
        if (plot && !kDrawsPlots)
            throw InputError(std::string("this build draws no pictures (made without Qt): ") +
                             (*format == Format::Svg ? "svg" : "png") +
                             " is not available; give --format csv or json");
        const machining::ScallopSolver solver(sheet.cutter, sheet.pose, sheet.passes,
                                              sheet.fluteLength);
        // With a stepover, passes that never meet or meet above the flutes are refused like bad
        // arguments. A gouge is let through, to be handled after the block. Without a stepover
        // there is no scallop to solve, and a gouge is the one answer possible.
        if (stepover) {
            answer = solver.forStepover(*stepover);
            if (answer->refusal == machining::Refusal::NeverMeet ||
                answer->refusal == machining::Refusal::AboveFlutes)
                throw InputError(calculator::RefusalText(answer->refusal));
        } else if (solver.gouge()) {
            answer = machining::ScallopAnswer::Gouged(*solver.gouge());
        }
    } catch (const std::invalid_argument& e) {
        // Exceptions derived from std::invalid_argument end here, whether thrown by the option
        // checks or by the solver.
        return calculator::Refuse(e, err);
    }
    // A gouge is drawn, for the programmer to see, and still fails.
    const bool gouges = answer && answer->refusal == machining::Refusal::Gouges;
    const bool drawn = *format == Format::Svg || *format == Format::Png;
    // Shared by both gouge exits. It reads the answer, so it may be called only where gouges is
    // true.
    const auto refuseGouge = [&] {
        err << "torus-silhouette: " << calculator::GougeText(answer->gouge) << '\n';
        return 1;
    };
    // Rows cannot show the gouge, so the text formats end before the output is opened.
    if (gouges && !drawn) return refuseGouge();
    // At most one of the two is set, and the picture chooses its inset and its figures by which
    // one it finds.
    if (gouges)
        sheet.gouge = answer->gouge;
    else if (answer)
        sheet.scallop = answer->scallop;

    calculator::OutputFile file;
    if (!file.open(output, out, err)) return 1;
    std::ostream& sink = file.stream();
    const machining::PassProfile profile(sheet.cutter, sheet.pose, sheet.fluteLength);
    switch (*format) {
    case Format::Csv: {
        // Gathered in one string and written at once. The columns are millimetres across and up
        // from the contact.
        std::string text = "across,up\n";
        for (const machining::ProfilePoint& p : profile.curve(kRows))
            text += Shortest(p.across) + ',' + Shortest(p.up) + '\n';
        sink << text;
        break;
    }
    case Format::Json: {
        // The ordered variant keeps the keys as inserted: lead, tilt, points.
        nlohmann::ordered_json doc;
        doc["lead"] = sheet.pose.leadDegrees;
        doc["tilt"] = sheet.pose.tiltDegrees;
        doc["points"] = nlohmann::ordered_json::array();
        for (const machining::ProfilePoint& p : profile.curve(kRows))
            doc["points"].push_back({{"across", p.across}, {"up", p.up}});
        sink << doc.dump() << '\n';
        break;
    }
    case Format::Svg:
    case Format::Png:
        // Refused with the arguments where the build draws no plots.
        if constexpr (kDrawsPlots)
            WriteProfilePlot(sheet, *format == Format::Svg ? PlotFormat::Svg : PlotFormat::Png,
                             sink);
        break;
    }
    // A failed write is reported first and returns 1; a picture of a gouge that was written in
    // full also returns 1, with the gouge's message.
    if (!file.finish(err)) return 1;
    return gouges ? refuseGouge() : 0;
}

}  // namespace profile
