#pragma once

// The part a tool path leaves in a box of stock: at each node of a grid, the height of the stock
// left, exactly (math/machined/move_on_line.h), the path read as it streams and cut a run of
// moves at a time on the calculator's ordered parallel engine; and the rapid moves that run into
// material.
//
// A node's height is the lowest point, on the node's vertical line, of the cutter's solid over
// every instant of every cutting move (rapids only when they cut), clamped to the stock's
// [z0, z1]; z1 where the cutter never reaches the line. Memory is the grid's, a double a node,
// and a few chunks of moves in flight, whatever the path's length.
//
//   PathReader reader(in, format);
//   const CutPlan plan = PlanCut([&](PathMove& m) { return reader.next(m); }, request, 8);
//   ... read the path again ...
//   std::vector<double> heights;
//   const auto rapids = CutPath(next, request, plan, jobs, heights, progress);

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "math/machined/node_grid.h"
#include "toolpath/path_sweep.h"

namespace calculator {

// A box of stock, x0 < x1, y0 < y1, z0 <= z1.
struct Stock {
    double x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
};

struct CutRequest {
    std::optional<PathSweepRequest::Radii> cutter;  // default: the file's CUTTER, as the sweep
    std::optional<double> fluteLength;              // default: twice the cutter's diameter
    std::optional<double> grid;  // the spacing; default: the stock's longer side in kDefaultCells
    std::optional<Stock> stock;  // default: the path's, as PlanCut finds it
    bool rapids = false;         // the rapid moves cut too, and are not checked
    std::optional<machined::NodeBlock> tile;  // only these nodes; default: every one
};

inline constexpr double kDefaultCells = 1000;

// The names a front gives the request's options, for its refusals.
struct CutNames {
    std::string_view grid, stock, fluteLength, tile;
};
inline constexpr CutNames kCutOptionNames{"--grid", "--stock", "--flute-length", "tile"};

// Refuses, with an InputError naming the option: a cutter that is no bull-nose cutter or a flute
// length not above 0 or shorter than its corner radius (as the sweep refuses them), a grid
// spacing not above 0 or not finite, a stock not finite or empty (x1 <= x0, y1 <= y0, z1 < z0).
void CheckCutRequest(const CutRequest& request, const CutNames& names = kCutOptionNames);

// What the first pass over the path lays out.
struct CutPlan {
    Stock stock;
    bool stockFromPath = false;
    machined::NodeGrid grid;
    machined::NodeBlock block;  // the nodes computed: the tile, or the whole grid
    std::size_t moves = 0;      // every move, rapid ones included
    std::size_t cutting = 0;    // the moves that cut
    std::size_t rapids = 0;     // the rapid moves that do not cut, and are checked
};

// Reads the whole path and checks every move as the cut takes it, then lays out the stock and the
// grid. The stock a path gives is the box of its cutting moves' tips (over an arc or a curve,
// every tip on it) grown by each one's R + r in x and y, from the lowest to the highest tip of all
// its moves, rapids included. PathError ("line N: ...") for the first statement or move that
// cannot be cut; InputError for a path without a cutting move to give the stock, a tile outside
// the grid, or a block of nodes that `bytesPerNode` each cannot be held in this machine's memory
// (their count said).
CutPlan PlanCut(const MoveSource& moves, const CutRequest& request, std::size_t bytesPerNode,
                const CutNames& names = kCutOptionNames);

// A rapid move that runs into material left by the moves before it, deeper than 1e-9 (R + r):
// its number (from 0, as the sweep numbers moves) and line, how deep it goes and where.
struct RapidContact {
    std::size_t move = 0, line = 0;
    double depth = 0, x = 0, y = 0;
};

// The second pass: the plan's block of heights into `heights` (its nodes row by row), and the
// rapids that meet material, in the path's order. The same for any number of jobs; `progress`
// hears the moves done now and then. Throws PathError for a move that cannot be cut (the path is
// best planned first).
std::vector<RapidContact> CutPath(const MoveSource& moves, const CutRequest& request,
                                  const CutPlan& plan, unsigned jobs, std::vector<double>& heights,
                                  const std::function<void(std::size_t)>& progress = {});

// A node and the figure it stands out by.
struct NodeFigure {
    double value = 0, x = 0, y = 0;
};

// The figures of a machined block against its design (heights of the design at the same nodes,
// NaN where the design misses a line; none without a design): deviation = height - design,
// positive where material is left, negative where the part is gouged.
struct CutReport {
    std::uint64_t nodes = 0;
    std::uint64_t cutNodes = 0;           // below the stock's top
    std::optional<NodeFigure> maxGouge;   // the deepest gouge's depth (above 0), and where
    std::optional<NodeFigure> maxExcess;  // the most material left (above 0), and where
    std::uint64_t designNodes = 0;        // nodes with a design height
    std::uint64_t withinTolerance = 0;    // of those, the ones with |deviation| <= tolerance
    double tolerance = 0;
};

// Ties go to the first node in the block's order.
CutReport ReportOfCut(const CutPlan& plan, const std::vector<double>& heights,
                      const std::vector<double>* design, double tolerance);

}  // namespace calculator
