/*
 * Runs the curve command from its arguments to the written result. The arguments fill a request,
 * which is checked before anything is computed; the curve is then computed whole, its gaps are
 * reported on err, and one writer per format sends it to the chosen output. Messages go to err and
 * never to out, so piped data stays free of them. The result is the exit status: 0 for success or
 * help, 2 for arguments that cannot be used, 1 for output that cannot be written.
 */
#include "curve/curve_cli.h"

#include <QGuiApplication>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include <unistd.h>

#include "calculator/curve_options.h"
#include "calculator/cutter_options.h"
#include "calculator/progress.h"
#include "curve/curve_export.h"
#include "curve/curve_plot.h"

namespace curve {

using namespace calculator;

const char* const kCurveUsage =
    "Usage: torus-silhouette curve [options]\n"
    "\n"
    "The silhouette curve of the torus moving along V: for each section angle, the point the\n"
    "window shows (C - r n/|n|), its opposite (C + r n/|n|) and the silhouette height.\n"
    "\n"
    "  --major-radius R         distance from the axis to the tube's centre (default 4)\n"
    "  --minor-radius r         radius of the tube (default 4)\n"
    "  --diameter D --corner-radius r\n"
    "                           a bull-nose cutter instead: R = D/2 - r\n"
    "  --vector X,Y,Z           the displacement V (default 100.0789,0,1)\n"
    "  --from A --to B --step S section angles in degrees (default 0, 360, 1)\n"
    "  --format F               csv, json, svg, png or dxf (default: from -o, else csv)\n"
    "  -o FILE                  write to FILE instead of standard output\n"
    "\n"
    "Example:\n"
    "  torus-silhouette curve --diameter 20 --corner-radius 2 --vector 1,0,0.2 -o contour.dxf\n";

namespace {

enum class Format { Csv, Json, Svg, Png, Dxf };

// Names match exactly, in lower case: "svg" is found, "SVG" is not. The caller decides what no
// match means: an error for --format, CSV for a file extension.
std::optional<Format> FormatByName(const std::string& name)
{
    const std::pair<const char*, Format> names[] = {{"csv", Format::Csv},
                                                    {"json", Format::Json},
                                                    {"svg", Format::Svg},
                                                    {"png", Format::Png},
                                                    {"dxf", Format::Dxf}};
    for (const auto& [n, f] : names)
        if (name == n) return f;
    return std::nullopt;
}

// Copies a file's bytes to the stream (DXF is written to a file by its library).
bool CopyFile(const std::string& path, std::ostream& out)
{
    std::ifstream in(path, std::ios::binary);
    // Inserting a stream buffer that yields no bytes sets failbit on out, so an empty or unopened
    // file makes the copy report failure.
    out << in.rdbuf();
    return bool(in) && bool(out);
}

}  // namespace

int RunCurve(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    geometry::CurveRequest request;
    std::optional<Format> format;
    std::string output;
    try {
        CutterOptions cutter;
        // Options come in pairs of name and value, and the index advances twice per round. Help is
        // the exception: it takes no value and ends the run at once, so it is tested before a
        // value is demanded.
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            if (a == "--help" || a == "-h") {
                out << kCurveUsage;
                return 0;
            }
            // Reached before the name is looked at, so a last argument without a value gets this
            // message whether or not it is a known option.
            if (i + 1 >= args.size())
                throw ArgumentError("unknown argument or missing value: " + a);
            const std::string& value = args[++i];
            if (a == "--from")
                request.from = OptionNumber(a, value);
            else if (a == "--to")
                request.to = OptionNumber(a, value);
            else if (a == "--step")
                request.step = OptionNumber(a, value);
            else if (cutter.take(a, value))
                continue;
            else if (a == "-o" || a == "--output")
                output = value;
            else if (a == "--format") {
                // An unknown name is an error here, while an unknown file extension further down
                // is not.
                format = FormatByName(value);
                if (!format) throw ArgumentError("unknown format '" + value + "'");
            } else if (a == "--vector") {
                const Vector v = OptionVector(a, value);
                request.Vx = v.x, request.Vy = v.y, request.Vz = v.z;
            } else {
                throw ArgumentError("unknown argument '" + a + "' (see curve --help)");
            }
        }
        // Only after the loop, since the radii depend on which options were given together, in
        // whatever order.
        const CutterOptions::Radii radii = cutter.radii();
        request.R = radii.R;
        request.r = radii.r;
        CheckCurveRange(request);
        // An explicit --format wins over the extension of the output name.
        if (!format) {
            const std::string ext = std::filesystem::path(output).extension().string();
            // extension() keeps its dot: "contour.dxf" gives ".dxf", looked up as "dxf". A name
            // without an extension, one that ends in a bare dot, and standard output all fall
            // through to CSV.
            format = ext.size() > 1 ? FormatByName(ext.substr(1)) : std::nullopt;
            if (!format) format = Format::Csv;
        }
    } catch (const ArgumentError& e) {
        err << "torus-silhouette: " << e.what() << '\n';
        return 2;
    }

    geometry::Curve curve;
    {
        // The inner scope destroys the progress display before the messages below are written.
        Progress progress("curve", geometry::SectionCount(request));
        curve = geometry::ComputeCurve(request, [&](std::size_t done) { progress.update(done); });
    }
    for (const auto& [why, count] : curve.leftOut)
        err << "torus-silhouette: left out " << count << " section" << (count == 1 ? "" : "s")
            << ": " << why << '\n';
    if (curve.withoutHeight > 0)
        err << "torus-silhouette: no height for " << curve.withoutHeight << " section"
            << (curve.withoutHeight == 1 ? "" : "s")
            << " (Vz = 0 and Vx cos(theta) = 0): written empty\n";

    std::ofstream file;
    // The DXF writer is given a path, not a stream, so for that format the file is not opened
    // here.
    if (!output.empty() && *format != Format::Dxf) {
        file.open(output, std::ios::binary);
        if (!file) {
            err << "torus-silhouette: cannot write " << output << '\n';
            return 1;
        }
    }
    std::ostream& sink = output.empty() ? out : file;
    switch (*format) {
    case Format::Csv:
        WriteCurveCsv(curve, sink);
        break;
    case Format::Json:
        WriteCurveJson(request, curve, sink);
        break;
    case Format::Svg:
    case Format::Png: {
        // Rendering needs a GUI application but never a screen.
        std::unique_ptr<QGuiApplication> app;
        // Qt allows one application object per process, so an existing one is used. One made here
        // lives to the end of this case, past the rendering.
        if (!QGuiApplication::instance()) {
            // Must be set before the application is constructed, which is when Qt picks its
            // platform plugin.
            qputenv("QT_QPA_PLATFORM", "offscreen");
            // Static because Qt keeps referring to argc and argv for as long as the application
            // exists.
            static int argc = 1;
            static char name[] = "torus-silhouette";
            static char* argv[] = {name, nullptr};
            app = std::make_unique<QGuiApplication>(argc, argv);
        }
        const QByteArray bytes =
            CurvePlot(request, curve, *format == Format::Svg ? PlotFormat::Svg : PlotFormat::Png);
        sink.write(bytes.constData(), bytes.size());
        break;
    }
    case Format::Dxf: {
        // Standard output has no path to give the DXF writer, so the drawing goes through a
        // temporary file. The process id in its name keeps runs at the same time apart.
        const std::string path = output.empty()
                                     ? (std::filesystem::temp_directory_path() /
                                        ("torus-silhouette-" + std::to_string(::getpid()) + ".dxf"))
                                           .string()
                                     : output;
        // The copy is tried only when the drawing was written and no output file was named.
        const bool ok = WriteCurveDxf(curve, path) && (!output.empty() || CopyFile(path, out));
        // Removed whether or not the copy succeeded, so a failure leaves no temporary file behind.
        if (output.empty()) std::filesystem::remove(path);
        if (!ok) {
            err << "torus-silhouette: cannot write " << (output.empty() ? "the DXF" : output)
                << '\n';
            return 1;
        }
        break;
    }
    }
    // Flushing first brings out errors that buffering had held back, such as a full disk; without
    // it the test below could pass too early.
    sink.flush();
    if (!sink) {
        err << "torus-silhouette: writing the output failed\n";
        return 1;
    }
    return 0;
}

}  // namespace curve
