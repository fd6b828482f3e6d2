/*
 * Turns a curve command line into one of five output formats, written to the file named by -o or
 * to out. Everything that can be judged from the arguments is settled first: the cutter, the
 * range, the format and whether this build can draw it. Then comes a rough check of the disk's
 * room, and only after it is the output opened and handed to the writer of the chosen format. Each
 * writer returns counts of the sections it had to treat specially, which become notes on err,
 * apart from the data.
 */
#include "commands/curve/curve_cli.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "cli/curve_options.h"
#include "cli/option_reader.h"
#include "cli/progress.h"
#include "commands/curve/curve_export.h"
#include "commands/curve/curve_plot.h"
#include "io/output_file.h"

namespace curve {

using namespace calculator;

const std::string kCurveUsage =
    "Usage: torus-silhouette curve [options]\n"
    "\n"
    "The silhouette curve of the torus moving along V: for each section angle, the point the\n"
    "window shows (C - r n/|n|), its opposite (C + r n/|n|) and the silhouette height.\n"
    "\n" +
    CutterUsage() +
    OptionUsage("--from A --to B --step S", "section angles in degrees (default 0, 360, 1)") +
    OptionUsage("--format F", "csv, json, svg, png or dxf (default: from -o, else csv)") +
    OutputUsage() +
    "\n"
    "Example:\n"
    "  torus-silhouette curve --diameter 20 --corner-radius 2 --vector 1,0,0.2 -o contour.dxf\n";

namespace {

enum class Format { Csv, Json, Svg, Png, Dxf };

// Serves both the names --format takes and the choice of a format from the output file's name, so
// a new format needs its entry here for either to find it.
constexpr std::pair<std::string_view, Format> kFormatNames[] = {{"csv", Format::Csv},
                                                                {"json", Format::Json},
                                                                {"svg", Format::Svg},
                                                                {"png", Format::Png},
                                                                {"dxf", Format::Dxf}};

// The fewest bytes a section can take in a format (every number a single digit): a file that
// has less room than this for all its sections cannot be written whole.
std::uintmax_t LeastBytes(Format format, std::size_t sections)
{
    // A million sections need at least 15,000,000 bytes as CSV and 104,000,000 as DXF. The 0 of a
    // plot means that the check for room never refuses one.
    const std::uintmax_t perSection = format == Format::Csv    ? 15   // 0,0,0,0,0,0,0,\n
                                      : format == Format::Json ? 80   // {"theta_deg":0.0,...},
                                      : format == Format::Dxf  ? 104  // two VERTEX entities
                                                               : 0;    // a plot's size is fixed
    // The product is formed in uintmax_t, the type of perSection, so a narrower size_t does not
    // cut it short.
    return perSection * sections;
}

}  // namespace

int RunCurve(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    sections::CurveRequest request;
    // Stays empty unless --format is given, which is how the choice below knows whether to look at
    // the output's name.
    std::optional<Format> format;
    std::string output;
    CutterOptions cutter;
    OptionReader options("curve", kCurveUsage, MissingValue::UnknownOrMissing);
    options.number("--from", request.from);
    options.number("--to", request.to);
    options.number("--step", request.step);
    options.cutter(cutter);
    for (const char* name : {"-o", "--output"})
        options.value(name, [&](const std::string& file) { output = file; });
    options.value("--format", [&](const std::string& name) {
        format = FormatNamed(name, kFormatNames);
        if (!format) throw InputError("unknown format '" + name + "'");
    });
    try {
        if (!options.read(args, out)) return 0;
        request.cutter = cutter.cutter(FlatEndMill::Refused);
        CheckCurveRange(request);
        // An explicit --format wins over the file's name, and CSV is the last resort: -o
        // contour.dxf alone writes DXF, while adding --format csv puts CSV into that same file.
        if (!format && !output.empty())
            format = FormatOfOutput(output, kFormatNames, "csv, json, svg, png or dxf");
        if (!format) format = Format::Csv;
        const bool plot = *format == Format::Svg || *format == Format::Png;
        // Decided here, before the output is opened, so a picture this build cannot draw is
        // refused like any other bad argument.
        if (plot && !kDrawsPlots)
            throw InputError(std::string("this build draws no pictures (made without Qt): ") +
                             (*format == Format::Svg ? "svg" : "png") +
                             " is not available; give --format csv, json or dxf");
    } catch (const InputError& e) {
        return Refuse(e, err);
    }

    if (!output.empty()) {
        std::error_code ec;
        // Made absolute first because a bare name such as contour.dxf has an empty parent path;
        // this way the current directory is the one measured.
        const auto room =
            std::filesystem::space(std::filesystem::absolute(output).parent_path(), ec).available;
        const std::uintmax_t least = LeastBytes(*format, sections::SectionCount(request));
        // The estimate is a lower bound, so a refusal is certain to be right, while passing does
        // not promise that the file fits. Where the room cannot be found out, ec is set and the
        // run goes on.
        if (!ec && least > room) {
            // The shift by 20 divides by 1,048,576 and rounds down: 15,000,000 bytes show as 14
            // MiB, and two amounts that differ by little can show the same figure.
            err << "torus-silhouette: " << output << " would take at least " << (least >> 20)
                << " MiB, more than the " << (room >> 20)
                << " MiB free there; take a larger --step\n";
            return 1;
        }
    }
    OutputFile file;
    if (!file.open(output, out, err)) return 1;
    std::ostream& sink = file.stream();
    sections::CurveCounts counts;
    {
        // Plots and DXF pass over the sections twice.
        const std::size_t passes = *format == Format::Csv || *format == Format::Json ? 1 : 2;
        // Lives only in this block, so it is gone before the notes below are written to err. Its
        // total counts a section once for each pass, so a writer with two passes has to keep
        // counting through the second.
        calculator::Progress progress("curve", passes * sections::SectionCount(request));
        const auto update = [&](std::size_t done) { progress.update(done); };
        switch (*format) {
        case Format::Csv:
            counts = WriteCurveCsv(request, sink, update);
            break;
        case Format::Json:
            counts = WriteCurveJson(request, sink, update);
            break;
        case Format::Dxf:
            counts = WriteCurveDxf(request, sink, update);
            break;
        // Both picture formats share one writer and differ only in the PlotFormat passed. In a
        // build without plots the call is a discarded statement: it must still compile, but needs
        // no definition of WriteCurvePlot to link.
        case Format::Svg:
        case Format::Png:
            // Refused with the arguments where the build draws no plots.
            if constexpr (kDrawsPlots)
                counts = WriteCurvePlot(request,
                                        *format == Format::Svg ? PlotFormat::Svg : PlotFormat::Png,
                                        sink, update);
            break;
        }
    }
    for (const std::string& note : LeftOutNotes(counts))
        err << "torus-silhouette: " << note << '\n';
    // For V = (1, 0, 0) the condition holds at 90 and 270 degrees. Such sections are reported but
    // do not change the exit status.
    if (counts.withoutHeight > 0)
        err << "torus-silhouette: no height for " << counts.withoutHeight << " section"
            << (counts.withoutHeight == 1 ? "" : "s")
            << " (Vz = 0 and Vx cos(theta) + Vy sin(theta) = 0): written empty\n";
    // Comes last, since the status depends on whether the output could be completed, not only on
    // whether the writer returned.
    return file.finish(err) ? 0 : 1;
}

}  // namespace curve
