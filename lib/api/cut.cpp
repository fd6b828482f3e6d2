// The cut of a whole tool path behind the public interface, on the command line's engine.
#include <torus_silhouette/cut.hpp>

#include <cmath>
#include <fstream>
#include <limits>

#include "api/guarded.h"
#include "cli/option_reader.h"
#include "io/design_reader.h"
#include "io/height_field_writers.h"
#include "math/machined/design_heights.h"
#include "toolpath/path_cut.h"
#include "toolpath/tool_path.h"

namespace torus_silhouette {

using detail::Guarded;

namespace {

// Copies the public fields into the engine's request and has the engine check the result, with
// refusals worded in the caller's own option names. A part left out by the caller (cutter, flute
// length, stock, tile) is not set in the request either. It throws for bad input and so has to run
// inside Guarded, which lets an Error from CheckedNumber or the tolerance test through unchanged.
calculator::CutRequest Request(const PathCut& cut, const InputNames& names,
                               const CutNames& cutNames, const calculator::CutNames& engine)
{
    calculator::CutRequest r;
    if (cut.cutter)
        r.cutter =
            calculator::PathSweepRequest::Radii{cut.cutter->majorRadius, cut.cutter->minorRadius};
    if (cut.fluteLength) r.fluteLength = CheckedNumber(names.fluteLength, *cut.fluteLength);
    r.grid = cut.grid;
    if (cut.stock) {
        const Stock& s = *cut.stock;
        r.stock = calculator::Stock{s.x0, s.y0, s.z0, s.x1, s.y1, s.z1};
    }
    r.rapids = cut.rapids;
    if (cut.tile)
        r.tile = machined::NodeBlock{cut.tile->i0, cut.tile->i1, cut.tile->j0, cut.tile->j1};
    // The comparison is negated so that NaN, for which every comparison is false, is refused too;
    // isfinite then stops infinity. A tolerance of 0 passes, -0.1 does not.
    if (!(cut.tolerance >= 0) || !std::isfinite(cut.tolerance))
        throw Error(std::string(cutNames.tolerance) + " takes a length of at least 0, not " +
                    calculator::Shortest(cut.tolerance));
    calculator::CheckCutRequest(r, engine);
    return r;
}

}  // namespace

// Reads the path twice through one stream. The first reading lets PlanCut settle the grid, the
// stock and the block of nodes; the design, if there is one, is then laid on that block; the
// second reading cuts the moves into part.z. The report compares the two height fields last, once
// both are complete.
MachinedPart CutPath(const std::string& path, const PathCut& cut, std::optional<int> jobs,
                     std::optional<PathFormat> format, const InputNames& names,
                     const CutNames& cutNames)
{
    const calculator::CutNames engine{cutNames.grid, cutNames.stock, names.fluteLength,
                                      cutNames.tile};
    // The options and the thread count are settled before the file is opened, so a bad option is
    // reported ahead of an unreadable path.
    const auto prepared = Guarded([&] {
        const calculator::CutRequest r = Request(cut, names, cutNames, engine);
        return std::pair{r, detail::Threads(jobs)};
    });
    const calculator::CutRequest& request = prepared.first;
    const unsigned threads = prepared.second;
    const calculator::PathFormat form =
        format ? (*format == PathFormat::Csv ? calculator::PathFormat::Csv
                                             : calculator::PathFormat::Apt)
               : calculator::PathFormatOf(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error("cannot read " + path);

    MachinedPart part;
    calculator::CutPlan plan;
    try {
        calculator::PathReader reader(in, form);
        plan = Guarded([&] {
            // Tells the planner how much storage a node takes: one double for part.z, and a second
            // one when part.design is filled beside it.
            return calculator::PlanCut([&](calculator::PathMove& m) { return reader.next(m); },
                                       request, cut.design ? 2 * sizeof(double) : sizeof(double),
                                       engine);
        });
        // Taken after PlanCut has gone through the moves and before the reader goes out of scope
        // with this block.
        part.ignoredNote = calculator::IgnoredNote(reader.ignored());
    } catch (const calculator::PathError& e) {
        throw Error(e.what());
    }
    // Reading to the end can leave the stream failed, and seekg does nothing on a failed stream,
    // so clear has to come first. An input that cannot seek fails again here, which the next test
    // reports.
    in.clear();
    in.seekg(0);
    if (!in) throw Error(path + " cannot be read twice (a pipe?)");

    const machined::NodeBlock& b = plan.block;
    if (cut.design) {
        const std::string& name = *cut.design;
        const std::optional<calculator::DesignFormat> designFormat =
            calculator::DesignFormatOf(name);
        if (!designFormat)
            throw Error("cannot tell a design's format from the name '" + name +
                        "' (stl, ply or obj)");
        std::ifstream designIn(name, std::ios::binary);
        if (!designIn) throw Error("cannot read " + name);
        // Sized for the planned block, not for the whole grid. The heights start as NaN because a
        // number such as 0 would pass for a design surface at that height.
        part.design.assign(static_cast<std::size_t>(b.Width() * b.Height()),
                           std::numeric_limits<double>::quiet_NaN());
        try {
            calculator::ReadDesign(designIn, *designFormat, [&](const machined::Triangle& t) {
                machined::RaiseToTriangle(plan.grid, b, t, part.design.data());
            });
        } catch (const calculator::DesignError& e) {
            throw Error(name + ": " + e.what());
        }
    }

    std::vector<calculator::RapidContact> rapids;
    try {
        // A fresh reader over the rewound stream, in the same format, so that the cut follows the
        // same moves the plan was made from.
        calculator::PathReader reader(in, form);
        rapids = calculator::CutPath([&](calculator::PathMove& m) { return reader.next(m); },
                                     request, plan, threads, part.z);
    } catch (const calculator::PathError& e) {
        throw Error(e.what());
    }
    // A null design pointer, not an empty field, tells the report that there is nothing to compare
    // with.
    const calculator::CutReport report =
        calculator::ReportOfCut(plan, part.z, cut.design ? &part.design : nullptr, cut.tolerance);

    const calculator::Stock& s = plan.stock;
    part.stock = {s.x0, s.y0, s.z0, s.x1, s.y1, s.z1};
    part.stockFromPath = plan.stockFromPath;
    part.grid = plan.grid.spacing;
    part.nx = static_cast<std::size_t>(plan.grid.nx);
    part.ny = static_cast<std::size_t>(plan.grid.ny);
    // The upper indices are one past the last node: i from 2 to 5 and j from 0 to 4 make 3 * 4 =
    // 12 heights, as CutCsvRows counts them.
    part.tile = {static_cast<std::size_t>(b.i0), static_cast<std::size_t>(b.i1),
                 static_cast<std::size_t>(b.j0), static_cast<std::size_t>(b.j1)};
    part.cutNodes = report.cutNodes;
    part.designNodes = report.designNodes;
    part.withinTolerance = report.withinTolerance;
    auto figure = [](const std::optional<calculator::NodeFigure>& f) -> std::optional<NodeFigure> {
        if (!f) return std::nullopt;
        return NodeFigure{f->value, f->x, f->y};
    };
    part.maxGouge = figure(report.maxGouge);
    part.maxExcess = figure(report.maxExcess);
    part.tolerance = report.tolerance;
    for (const calculator::RapidContact& r : rapids)
        part.rapids.push_back({r.move, r.line, r.depth, r.x, r.y});
    return part;
}

std::string CutCsvHeader(bool design) { return calculator::HeightCsvHeader(design); }

// Gives the rows without a header. CutCsvHeader supplies that, and its design flag should agree
// with whether part.design is filled.
std::string CutCsvRows(const MachinedPart& part)
{
    return Guarded([&] {
        // The product is taken before the order of the indices is tested. These are unsigned, so a
        // reversed tile wraps round instead of failing, and the tests below refuse it before the
        // product is compared.
        const std::size_t nodes = (part.tile.i1 - part.tile.i0) * (part.tile.j1 - part.tile.j0);
        if (part.tile.i1 < part.tile.i0 || part.tile.j1 < part.tile.j0 || part.z.size() != nodes ||
            (!part.design.empty() && part.design.size() != nodes) || !(part.grid > 0))
            throw Error("a part's heights do not fill its tile");
        // The grid starts at the stock's corner and the tile's indices are passed beside it, so
        // they go on counting from the whole part's first node.
        const machined::NodeGrid grid{part.stock.x0, part.stock.y0, part.grid, part.nx, part.ny};
        std::string rows;
        calculator::AppendHeightCsvRows({grid,
                                         {part.tile.i0, part.tile.i1, part.tile.j0, part.tile.j1},
                                         part.z,
                                         part.design.empty() ? nullptr : &part.design},
                                        rows);
        return rows;
    });
}

}  // namespace torus_silhouette
