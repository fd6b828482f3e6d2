/*
 * Runs the cut command from its arguments to its exit status. The path file is read twice: the
 * first reading yields a plan with the stock, grid and node block, the second computes one height
 * a node on that plan. A design surface is sampled on the same nodes, so the two arrays match
 * index for index in the report and in the written field. Arguments, path and design are checked
 * before any output is opened, while gouges and rapid contacts are reported after the outputs are
 * written.
 */
#include "commands/cut/cut_cli.h"

#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "calculator/ordered_chunks.h"
#include "cli/option_reader.h"
#include "cli/progress.h"
#include "commands/cut/cut_plot.h"
#include "io/design_reader.h"
#include "io/height_field_writers.h"
#include "io/mesh_writers.h"
#include "toolpath/path_cut.h"

namespace cut {

using namespace calculator;

// Also handed to OptionReader in ParseCut. An OptionUsage with an empty name continues the
// description above it. The defaults quoted here are set elsewhere, such as the tolerance in
// CutCommand and csv in ParseCut, and must be changed together with this text.
const std::string kCutUsage =
    "Usage: torus-silhouette cut FILE [options]\n"
    "\n"
    "The part a cutter-location path machines out of a box of stock: at each node of a grid, the\n"
    "lowest point of the cutter's solid over every instant of every cutting move on the node's\n"
    "vertical line, exactly, clamped to the stock. With a design surface, the deviation from it\n"
    "(positive: material left, negative: a gouge). FILE is APT CL source or CSV rows x,y,z,i,j,k.\n"
    "\n"
    "  --major-radius R --minor-radius r\n" +
    OptionUsage("--diameter D --corner-radius r",
                "the cutter (default: the file's CUTTER, else R 4, r 4)") +
    OptionUsage("--flute-length F", "the shank's top above the tip (default: twice the diameter)") +
    OptionUsage("--stock X0,Y0,Z0,X1,Y1,Z1",
                "the stock (default: the cutting moves' tips grown by R + r") +
    OptionUsage("", "in x and y, from the lowest tip to the highest, rapids included)") +
    OptionUsage("--grid G", "the nodes' spacing (default: the stock's longer side in 1000)") +
    OptionUsage("--design FILE", "the design surface: STL, PLY or OBJ") +
    OptionUsage("--tolerance T", "the deviation allowed (default 0.01)") +
    OptionUsage("--rapids", "the rapid moves cut too (else each one that meets material is") +
    OptionUsage("", "named)") +
    OptionUsage("--input F", "apt or csv (default: csv for a .csv file, else apt)") +
    OptionUsage("--format F", "csv, ply, stl or png (default: from -o's extension, else csv)") +
    OutputUsage() + OptionUsage("--report FILE", "the figures as JSON") +
    OptionUsage("--jobs N", "compute on N threads (default: every core); the output is the") +
    OptionUsage("", "same for any N") +
    "\n"
    "CSV: x,y,z, and with a design design,deviation (empty where the design misses a node). PLY\n"
    "and STL: the surface as triangles, two a cell, PLY with a deviation property. PNG: the stock\n"
    "in relief, or with a design the deviation map. The report: nodes, grid, stock, cut_nodes,\n"
    "max_gouge, max_excess, tolerance, within_tolerance. Exit status 1 when the part is gouged\n"
    "deeper than the tolerance or a rapid move meets material (outputs still written), 2 for bad\n"
    "input (nothing written).\n"
    "\n"
    "Example:\n"
    "  torus-silhouette cut docs/examples/five_axis.cl --grid 0.05 -o part.png\n";

namespace {

enum class Format { Csv, Ply, Stl, Png };

// Serves both --format and the extension of the -o name, so the two accept the same words. A new
// format also needs a case in RunCut's switch.
constexpr std::pair<std::string_view, Format> kFormatNames[] = {
    {"csv", Format::Csv}, {"ply", Format::Ply}, {"stl", Format::Stl}, {"png", Format::Png}};

// What ParseCut hands to RunCut. An empty string means the option was not given. The two optional
// formats stay unset while the options are read, so that a file name can decide them, and both are
// set once ParseCut returns a command.
struct CutCommand {
    std::string input, output, design, report;
    std::optional<PathFormat> inputFormat;
    std::optional<Format> format;
    CutRequest request;
    double tolerance = 0.01;
    unsigned jobs = DefaultJobs();
};

Stock StockOption(const std::string& text)
{
    std::vector<double> v;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        // At the last part comma is npos, and the huge count that results makes substr take the
        // rest of the text. "0,0,-5,10,20,0" gives six numbers, while "1,2" gives two and is
        // refused below.
        const std::string part = text.substr(start, comma - start);
        v.push_back(OptionNumber("--stock", part));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (v.size() != 6) throw InputError("--stock takes X0,Y0,Z0,X1,Y1,Z1, not '" + text + "'");
    return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

// Returns nullopt for --help.
std::optional<CutCommand> ParseCut(const std::vector<std::string>& args, std::ostream& out)
{
    CutCommand c;
    CutterOptions cutter;
    bool cutterGiven = false;
    // The handlers registered from here on run inside options.read, so the locals they capture by
    // reference must live until then.
    OptionReader options("cut", kCutUsage);
    const CutterNames& names = cutter.names();
    // The cutter without its feed: the path gives the motion.
    for (std::string_view name :
         {names.majorRadius, names.minorRadius, names.diameter, names.cornerRadius})
        options.value(name, [&, name](const std::string& text) {
            // name is captured by value because the loop variable is gone by the time the handler
            // runs.
            cutter.take(name, text);
            // Records that the command line named a cutter at all; otherwise the defaults in
            // CutterOptions would replace the cutter given in the file.
            cutterGiven = true;
        });
    options.number("--flute-length", c.request.fluteLength);
    options.number("--grid", c.request.grid);
    options.value("--stock", [&](const std::string& v) { c.request.stock = StockOption(v); });
    options.value("--design", [&](const std::string& v) { c.design = v; });
    options.value("--tolerance", [&](const std::string& v) {
        c.tolerance = OptionNumber("--tolerance", v);
        // Written as a negation so that NaN, which fails every comparison, is refused as well.
        if (!(c.tolerance >= 0))
            throw InputError("--tolerance takes a length of at least 0, not " + v);
    });
    options.flag("--rapids", [&] { c.request.rapids = true; });
    options.value("--input", [&](const std::string& v) {
        if (v != "apt" && v != "csv") throw InputError("--input takes apt or csv, not '" + v + "'");
        c.inputFormat = v == "csv" ? PathFormat::Csv : PathFormat::Apt;
    });
    options.value("--format", [&](const std::string& v) {
        c.format = FormatNamed(v, kFormatNames);
        if (!c.format) throw InputError("unknown format '" + v + "' (csv, ply, stl or png)");
    });
    options.value("-o", [&](const std::string& v) { c.output = v; });
    options.value("--report", [&](const std::string& v) { c.report = v; });
    options.value("--jobs", [&](const std::string& v) { c.jobs = JobCount(v); });
    options.positional([&](const std::string& path) {
        if (!c.input.empty()) throw InputError("one path at a time, not also '" + path + "'");
        c.input = path;
    });
    // False means there is nothing to run, so the checks for required arguments below are skipped
    // and --help works without a FILE.
    if (!options.read(args, out)) return std::nullopt;
    if (c.input.empty()) throw InputError("cut takes a path: torus-silhouette cut FILE");
    if (cutterGiven) {
        const geometry::Cutter given = cutter.cutter();
        c.request.cutter = PathSweepRequest::Radii{given.R, given.r};
    }
    // Runs once the cutter, stock and grid are all in the request, whatever order the options came
    // in.
    CheckCutRequest(c.request);
    if (!c.inputFormat) c.inputFormat = PathFormatOf(c.input);
    // An explicit --format wins over the extension of -o; with neither, the output is CSV.
    if (!c.format && !c.output.empty())
        c.format = FormatOfOutput(c.output, kFormatNames, "csv, ply, stl or png");
    if (!c.format) c.format = Format::Csv;
    // Tested after the format is settled, so that a png chosen by the output's name is refused
    // like one named by --format.
    if (*c.format == Format::Png && !kDrawsPictures)
        throw InputError(
            "this build draws no pictures (made without Qt): png is not available; give "
            "--format csv, ply or stl");
    // RunCut dereferences the result of DesignFormatOf without testing it, and relies on this
    // check.
    if (!c.design.empty() && !DesignFormatOf(c.design))
        throw InputError("cannot tell a design's format from the name '" + c.design +
                         "' (stl, ply or obj)");
    return c;
}

// The six numbers in the order --stock takes them, so the printed text can be given back as that
// option.
std::string StockText(const Stock& s)
{
    return Shortest(s.x0) + "," + Shortest(s.y0) + "," + Shortest(s.z0) + "," + Shortest(s.x1) +
           "," + Shortest(s.y1) + "," + Shortest(s.z1);
}

nlohmann::ordered_json ReportJson(const CutPlan& plan, const CutReport& r)
{
    // The ordered type keeps the keys in the order they are assigned here.
    nlohmann::ordered_json j;
    j["nodes"] = r.nodes;
    j["grid"] = plan.grid.spacing;
    const Stock& s = plan.stock;
    j["stock"] = {s.x0, s.y0, s.z0, s.x1, s.y1, s.z1};
    j["cut_nodes"] = r.cutNodes;
    // A missing figure becomes null rather than zero. A gouge of 0.02 at 1.5, 2.5 becomes an
    // object with depth 0.02, x 1.5 and y 2.5; an excess has height in place of depth.
    auto figure = [](const std::optional<NodeFigure>& f, const char* name) {
        if (!f) return nlohmann::ordered_json(nullptr);
        nlohmann::ordered_json o;
        o[name] = f->value;
        o["x"] = f->x;
        o["y"] = f->y;
        return o;
    };
    j["max_gouge"] = figure(r.maxGouge, "depth");
    j["max_excess"] = figure(r.maxExcess, "height");
    j["tolerance"] = r.tolerance;
    // A share of the nodes the design covers, not of all nodes: 950 within tolerance out of 1000
    // gives 0.95. With no such node the quotient would be 0 / 0, so null is written.
    if (r.designNodes > 0)
        j["within_tolerance"] =
            static_cast<double>(r.withinTolerance) / static_cast<double>(r.designNodes);
    else
        j["within_tolerance"] = nullptr;
    return j;
}

// The design's height at each node of the plan's block, NaN where it misses the line;
// DesignError for what cannot be read.
std::vector<double> DesignHeights(std::istream& in, DesignFormat format, const CutPlan& plan)
{
    const machined::NodeBlock& b = plan.block;
    // One value a node, a block 3 wide and 2 high giving 6. The NaN has to be in place before the
    // first triangle, since it is what remains at a node that no triangle reaches.
    std::vector<double> heights(static_cast<std::size_t>(b.Width() * b.Height()),
                                std::numeric_limits<double>::quiet_NaN());
    ReadDesign(in, format, [&](const machined::Triangle& t) {
        machined::RaiseToTriangle(plan.grid, b, t, heights.data());
    });
    return heights;
}

// Writes `bytes` or `write`'s output to the file, or to `out` without one.
void WriteFile(const std::string& path, std::ostream& out,
               const std::function<void(sweep::MeshOutput&)>& write)
{
    // The optional lets one variable be built from either the stream or the path. commit is
    // reached only if write returned, so an exception on the way leaves the output uncommitted.
    std::optional<sweep::MeshOutput> output;
    if (path.empty())
        output.emplace(out);
    else
        output.emplace(path);
    write(*output);
    output->commit();
}

}  // namespace

// Each stage returns as soon as it fails, with its message on err; out is left to the results and
// the help text.
int RunCut(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::optional<CutCommand> command;
    try {
        command = ParseCut(args, out);
    } catch (const InputError& e) {
        return Refuse(e, err);
    }
    if (!command) return 0;
    const CutCommand& c = *command;

    std::ifstream in(c.input, std::ios::binary);
    if (!in) {
        err << "torus-silhouette: cannot read " << c.input << '\n';
        return 2;
    }
    // A first pass checks the whole path and lays out the stock, so that a statement that cannot
    // be read stops the run before anything is computed or written.
    CutPlan plan;
    std::string note;  // the records read and ignored, and the inches
    try {
        PathReader reader(in, *c.inputFormat);
        // The last argument is the memory a node needs: 8 bytes for its height, and 16 when a
        // design height is stored beside it. A million nodes thus take 8 or 16 MB.
        plan = PlanCut([&](PathMove& m) { return reader.next(m); }, c.request,
                       c.design.empty() ? sizeof(double) : 2 * sizeof(double));
        note = reader.note();
    } catch (const PathError& e) {
        err << "torus-silhouette: " << e.what() << '\n';
        return 2;
    } catch (const InputError& e) {
        return Refuse(e, err);
    }
    // The first reading may leave the stream in a failed state at the end of the file, in which
    // seekg would do nothing, so the state is cleared first. An input that cannot seek is caught
    // here, before any computing.
    in.clear();
    in.seekg(0);
    if (!in) {
        err << "torus-silhouette: " << c.input << " cannot be read twice (a pipe?)\n";
        return 2;
    }

    // Read after the plan, whose nodes it is sampled on, and before the cut, so that an unreadable
    // design costs no computation.
    std::optional<std::vector<double>> design;
    if (!c.design.empty()) {
        std::ifstream designIn(c.design, std::ios::binary);
        if (!designIn) {
            err << "torus-silhouette: cannot read " << c.design << '\n';
            return 2;
        }
        try {
            design = DesignHeights(designIn, *DesignFormatOf(c.design), plan);
        } catch (const DesignError& e) {
            err << "torus-silhouette: " << c.design << ": " << e.what() << '\n';
            return 2;
        }
    }
    // Printed only when the stock was worked out from the path, as the user has not seen those
    // numbers.
    if (plan.stockFromPath) err << "torus-silhouette: stock " << StockText(plan.stock) << '\n';

    std::vector<double> heights;
    std::vector<RapidContact> rapids;
    try {
        // A fresh reader starts again from the top of the file, and the progress can count towards
        // the number of moves found by the first reading.
        PathReader reader(in, *c.inputFormat);
        Progress progress("cut", plan.moves);
        rapids = CutPath([&](PathMove& m) { return reader.next(m); }, c.request, plan, c.jobs,
                         heights, [&](std::size_t done) { progress.update(done); });
    } catch (const PathError& e) {
        // The path has already been read through once, so a failure now ends with status 1 rather
        // than 2. No output has been opened yet.
        err << "torus-silhouette: " << e.what() << '\n';
        return 1;
    }
    // A null design pointer tells the report and the field that there is no surface to compare
    // with.
    const CutReport report = ReportOfCut(plan, heights, design ? &*design : nullptr, c.tolerance);
    const HeightField field{plan.grid, plan.block, heights, design ? &*design : nullptr};

    try {
        // The main output is committed before the report is begun, so a report that fails leaves
        // the main output in place and still returns 1.
        WriteFile(c.output, out, [&](sweep::MeshOutput& o) {
            switch (*c.format) {
            case Format::Csv:
                WriteHeightField(HeightFieldFormat::Csv, field, o);
                break;
            case Format::Ply:
                WriteHeightField(HeightFieldFormat::Ply, field, o);
                break;
            case Format::Stl:
                WriteHeightField(HeightFieldFormat::Stl, field, o);
                break;
            case Format::Png:
                // In a build without pictures the discarded branch leaves no call to CutPicture to
                // link, and ParseCut has already refused png.
                if constexpr (kDrawsPictures) o.write(CutPicture(field, plan, report));
                break;
            }
        });
        if (!c.report.empty())
            WriteFile(c.report, out, [&](sweep::MeshOutput& o) {
                o.write(ReportJson(plan, report).dump() + "\n");
            });
    } catch (const sweep::WriteError& e) {
        err << "torus-silhouette: " << e.what() << '\n';
        return 1;
    }

    if (!note.empty()) err << "torus-silhouette: " << note << '\n';
    // From here on the outputs are written, and the findings only decide the status. Every contact
    // and the deepest gouge are named before returning, so one finding does not hide another.
    int status = 0;
    for (const RapidContact& r : rapids) {
        err << "torus-silhouette: rapid move " << r.move << " (line " << r.line
            << ") meets the material " << Shortest(r.depth) << " deep at " << Shortest(r.x) << ", "
            << Shortest(r.y) << '\n';
        status = 1;
    }
    // The comparison is strict: with a tolerance of 0.01 a gouge of 0.012 fails and one of exactly
    // 0.01 passes. Material left standing does not change the status, however high.
    if (report.maxGouge && report.maxGouge->value > c.tolerance) {
        err << "torus-silhouette: gouges the design " << Shortest(report.maxGouge->value)
            << " deep at " << Shortest(report.maxGouge->x) << ", " << Shortest(report.maxGouge->y)
            << ", beyond the tolerance " << Shortest(c.tolerance) << '\n';
        status = 1;
    }
    return status;
}

}  // namespace cut
