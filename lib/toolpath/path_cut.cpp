#include "toolpath/path_cut.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include <unistd.h>

#include "calculator/input_error.h"
#include "calculator/ordered_chunks.h"
#include "cli/option_reader.h"
#include "math/machined/move_on_line.h"

namespace calculator {

namespace {

// About this many nodes a chunk asks of its moves: a few milliseconds of work for a job, and a
// chunk's answers, a node and a height each, a quarter of a megabyte at most. A move whose
// rectangle of nodes is larger is cut into bands of rows, each asked on its own.
constexpr std::uint64_t kChunkNodes = std::uint64_t{1} << 14;
constexpr std::size_t kChunksPerJob = 2;
// A rapid meets material deeper than this share of R + r, along the material's normal: shallower
// is the rounding of a surface the cutting moves left along it.
constexpr double kContactShare = 1e-9;

swept::Pose ToPose(const PathPose& p)
{
    return {{p.tip[0], p.tip[1], p.tip[2]}, {p.axis[0], p.axis[1], p.axis[2]}};
}

bool Finite(const Stock& s)
{
    return std::isfinite(s.x0) && std::isfinite(s.y0) && std::isfinite(s.z0) &&
           std::isfinite(s.x1) && std::isfinite(s.y1) && std::isfinite(s.z1);
}

// A move as the cut takes it: its cutter and motion checked and prepared; a rapid that is
// checked, with its solid worn by the contact's depth too.
struct CutMove {
    PathMove move;
    swept::CutterSolid cutter;
    std::shared_ptr<const machined::MachinedMove> solid, worn;
    bool cuts = true;  // else a rapid checked against the material
};

// The points of the solid at least `by` inside it: the same cutter, its corner and flute
// shorter by `by`, its tip `by` up the axis (a flat end's radius `by` less instead). A rapid
// meets material only where this solid does: a line the cutter only grazes, or a surface a
// cutting move left along the rapid, stays outside it whatever the rounding.
PathMove Worn(const PathMove& move, const swept::CutterSolid& c, double by,
              swept::CutterSolid& worn)
{
    worn = c.r >= by ? swept::CutterSolid{c.R, c.r - by, c.fluteLength - 2 * by}
                     : swept::CutterSolid{std::max(0.0, c.R + c.r - by), 0, c.fluteLength - 2 * by};
    worn.fluteLength = std::max(worn.fluteLength, worn.r);
    PathMove m = move;
    for (PathPose* p : {&m.from, &m.to})
        for (int k = 0; k < 3; ++k) p->tip[k] += by * p->axis[k];
    return m;
}

CutMove Prepare(const PathMove& move, const CutRequest& request)
{
    CutMove m{move, MoveCutter(move, request.cutter, request.fluteLength), nullptr, nullptr,
              !move.rapid || request.rapids};
    const bool straight = move.path.kind == swept::TipPath::Kind::Line;
    try {
        m.solid = std::make_shared<const machined::MachinedMove>(m.cutter, ToPose(move.from),
                                                                 ToPose(move.to), move.path);
        if (!m.cuts) {
            swept::CutterSolid c;
            const double by = kContactShare * (m.cutter.R + m.cutter.r);
            const PathMove w = Worn(move, m.cutter, by, c);
            // On an arc or a curve the worn solid rides `by` up the axis from the same path.
            m.worn = straight ? std::make_shared<const machined::MachinedMove>(c, ToPose(w.from),
                                                                               ToPose(w.to))
                              : std::make_shared<const machined::MachinedMove>(
                                    c, ToPose(move.from), ToPose(move.to), move.path, by);
        }
    } catch (const swept::SweepError& e) {
        throw PathError(LineText(move.line) + e.what());
    }
    return m;
}

// The bytes this machine can hold.
double MemoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || size <= 0) return std::numeric_limits<double>::infinity();
    return static_cast<double>(pages) * static_cast<double>(size);
}

// The grid is read by the jobs while this thread lowers it: each height is read and written
// whole (relaxed: a job that reads a height not yet lowered only asks a move for more than it
// must, and keeps what is lower).
double LoadHeight(const double* at)
{
    double value;
    __atomic_load(at, &value, __ATOMIC_RELAXED);
    return value;
}

void StoreHeight(double* at, double value) { __atomic_store(at, &value, __ATOMIC_RELAXED); }

// One move's nodes, a band of the rectangle of one run of its pieces, and what it found there.
struct Work {
    std::shared_ptr<const CutMove> move;
    const machined::MachinedMove::Run* run;  // the move's, or null: the whole move
    machined::NodeBlock nodes;
    bool last;  // the move's last band
};

struct Found {
    std::uint64_t node;  // within the plan's block
    double z;
    double worn;  // a checked rapid's worn solid's lowest point, or z
};

struct CutChunk : Chunk {
    const CutPlan* plan;
    double* heights;
    std::vector<Work> work;
    std::vector<std::size_t> ends;  // where each work's answers end in `found`
    std::vector<Found> found;

    void compute() override
    {
        const machined::NodeGrid& g = plan->grid;
        const machined::NodeBlock& block = plan->block;
        const std::uint64_t width = block.Width();
        for (const Work& w : work) {
            const machined::MachinedMove& solid = *w.move->solid;
            for (std::uint64_t j = w.nodes.j0; j < w.nodes.j1; ++j) {
                const double y = g.Y(j);
                for (std::uint64_t i = w.nodes.i0; i < w.nodes.i1; ++i) {
                    const std::uint64_t node = (j - block.j0) * width + (i - block.i0);
                    // What the moves before have left, or a height above it: only what lies
                    // lower counts.
                    const double ceiling = LoadHeight(&heights[node]);
                    const double x = g.X(i);
                    if (!w.move->worn) {
                        if (const auto lowest = w.run ? solid.Lowest(x, y, ceiling, *w.run)
                                                      : solid.Lowest(x, y, ceiling))
                            found.push_back({node, lowest->z, lowest->z});
                    } else if (const auto worn = w.move->worn->Lowest(x, y, ceiling)) {
                        // The worn solid lies within the solid: it meets the line too.
                        const auto lowest = solid.Lowest(x, y);
                        found.push_back({node, lowest ? lowest->z : worn->z, worn->z});
                    }
                }
            }
            ends.push_back(found.size());
        }
    }
};

}  // namespace

void CheckCutRequest(const CutRequest& request, const CutNames& names)
{
    PathSweepRequest sweep;
    sweep.cutter = request.cutter;
    sweep.fluteLength = request.fluteLength;
    CheckSweepRequest(sweep, sweep.sections, 0,
                      {kSweepOptionNames.sections, kSweepOptionNames.steps, names.fluteLength});
    if (request.grid && !(std::isfinite(*request.grid) && *request.grid > 0))
        throw InputError(std::string(names.grid) + " takes a spacing above 0, not " +
                         Shortest(*request.grid));
    if (request.stock) {
        const Stock& s = *request.stock;
        if (!Finite(s)) throw InputError(std::string(names.stock) + " takes finite numbers");
        if (!(s.x1 > s.x0 && s.y1 > s.y0 && s.z1 >= s.z0))
            throw InputError(std::string(names.stock) +
                             " is empty: it needs X0 < X1, Y0 < Y1 and Z0 <= Z1");
    }
}

CutPlan PlanCut(const MoveSource& moves, const CutRequest& request, std::size_t bytesPerNode,
                const CutNames& names)
{
    CutPlan plan;
    Stock s;
    const double inf = std::numeric_limits<double>::infinity();
    s = {inf, inf, inf, -inf, -inf, -inf};
    PathMove move;
    while (moves(move)) {
        const CutMove m = Prepare(move, request);
        ++plan.moves;
        (m.cuts ? plan.cutting : plan.rapids) += 1;
        // An arc or a curve bulges beyond its ends: its tip's whole range, as two tips.
        std::array<std::array<double, 3>, 2> tips{move.from.tip, move.to.tip};
        if (move.path.kind != swept::TipPath::Kind::Line) {
            const machined::MachinedMove::TipBox b = m.solid->TipRange();
            tips = {{{b.low.x, b.low.y, b.low.z}, {b.high.x, b.high.y, b.high.z}}};
        }
        for (const std::array<double, 3>& tip : tips) {
            s.z0 = std::min(s.z0, tip[2]);
            s.z1 = std::max(s.z1, tip[2]);
            if (!m.cuts) continue;
            const double reach = m.cutter.R + m.cutter.r;
            s.x0 = std::min(s.x0, tip[0] - reach);
            s.x1 = std::max(s.x1, tip[0] + reach);
            s.y0 = std::min(s.y0, tip[1] - reach);
            s.y1 = std::max(s.y1, tip[1] + reach);
        }
    }
    if (request.stock) {
        plan.stock = *request.stock;
    } else {
        if (plan.cutting == 0)
            throw InputError("the path has no cutting move to give the stock: give " +
                             std::string(names.stock));
        plan.stock = s;
        plan.stockFromPath = true;
        if (!Finite(s) || !(s.x1 > s.x0 && s.y1 > s.y0))
            throw InputError("the path's stock is empty: give " + std::string(names.stock));
    }
    const Stock& st = plan.stock;
    const double spacing =
        request.grid ? *request.grid : std::max(st.x1 - st.x0, st.y1 - st.y0) / kDefaultCells;
    if (!(spacing > 0) || !std::isfinite(spacing))
        throw InputError("the stock is too small for a grid: give " + std::string(names.grid));
    plan.grid = {st.x0, st.y0, spacing, machined::NodesAlong(st.x0, st.x1, spacing),
                 machined::NodesAlong(st.y0, st.y1, spacing)};
    const machined::NodeGrid& g = plan.grid;
    plan.block = {0, g.nx, 0, g.ny};
    if (request.tile) {
        const machined::NodeBlock& t = *request.tile;
        if (t.Empty() || t.i1 > g.nx || t.j1 > g.ny)
            throw InputError(std::string(names.tile) + " (" + std::to_string(t.i0) + ", " +
                             std::to_string(t.i1) + ", " + std::to_string(t.j0) + ", " +
                             std::to_string(t.j1) + ") is empty or outside the grid of " +
                             std::to_string(g.nx) + " by " + std::to_string(g.ny) + " nodes");
        plan.block = t;
    }
    const double nodes =
        static_cast<double>(plan.block.Width()) * static_cast<double>(plan.block.Height());
    if (!(nodes * static_cast<double>(bytesPerNode) < MemoryBytes()) || nodes >= 0x1p63)
        throw InputError(
            "a grid of " + Shortest(nodes) + " nodes (" + std::to_string(plan.block.Width()) +
            " by " + std::to_string(plan.block.Height()) +
            ") cannot be held in this machine's memory: give a larger " + std::string(names.grid));
    return plan;
}

std::vector<RapidContact> CutPath(const MoveSource& moves, const CutRequest& request,
                                  const CutPlan& plan, unsigned jobs, std::vector<double>& heights,
                                  const std::function<void(std::size_t)>& progress)
{
    const machined::NodeGrid& g = plan.grid;
    const machined::NodeBlock& block = plan.block;
    heights.assign(static_cast<std::size_t>(block.Width() * block.Height()), plan.stock.z1);
    double* grid = heights.data();

    std::vector<RapidContact> contacts;
    std::optional<RapidContact> open;  // the rapid being checked, across its bands
    std::size_t done = 0;
    auto close = [&] {
        if (open) contacts.push_back(*open);
        open.reset();
    };

    // The move being cut into bands: the runs of its pieces that reach the block, each with
    // its rectangle of nodes (a checked rapid, whose worn solid has runs of its own, as one);
    // the one being cut and the next of its rows.
    std::shared_ptr<const CutMove> current;
    std::vector<std::pair<const machined::MachinedMove::Run*, machined::NodeBlock>> reached;
    std::size_t at = 0;
    std::uint64_t nextRow = 0;
    bool more = true;
    auto nextMove = [&]() -> bool {
        PathMove move;
        while (more && moves(move)) {
            auto m = std::make_shared<const CutMove>(Prepare(move, request));
            reached.clear();
            auto reach = [&](const machined::MachinedMove::Run* run, const machined::Bounds& b) {
                const machined::NodeBlock rect =
                    machined::NodesWithin(g, block, b.x0, b.x1, b.y0, b.y1);
                if (!rect.Empty() && b.z0 < plan.stock.z1) reached.push_back({run, rect});
            };
            const auto& runs = m->solid->runs();
            if (m->worn || runs.size() == 1)
                reach(nullptr, m->solid->bounds());
            else
                for (const auto& run : runs) reach(&run, run.bounds);
            if (reached.empty()) {
                ++done;  // nothing of the block within its reach
                continue;
            }
            current = std::move(m);
            at = 0;
            nextRow = reached[0].second.j0;
            return true;
        }
        more = false;
        return false;
    };

    RunInOrder(
        jobs,
        [&]() -> std::unique_ptr<Chunk> {
            auto chunk = std::make_unique<CutChunk>();
            chunk->plan = &plan;
            chunk->heights = grid;
            std::uint64_t nodes = 0;
            while (nodes < kChunkNodes) {
                if (!current && !nextMove()) break;
                const auto& [run, rect] = reached[at];
                const bool lastRun = at + 1 == reached.size();
                const std::uint64_t width = rect.Width();
                const std::uint64_t rows =
                    std::max<std::uint64_t>(1, (kChunkNodes - nodes) / width);
                const std::uint64_t end = std::min(rect.j1, nextRow + rows);
                chunk->work.push_back(
                    {current, run, {rect.i0, rect.i1, nextRow, end}, lastRun && end == rect.j1});
                nodes += width * (end - nextRow);
                nextRow = end;
                if (nextRow < rect.j1) continue;
                if (lastRun)
                    current.reset();
                else
                    nextRow = reached[++at].second.j0;
            }
            if (chunk->work.empty()) return nullptr;
            return chunk;
        },
        [&](Chunk& c) {
            const CutChunk& chunk = static_cast<const CutChunk&>(c);
            std::size_t from = 0;
            for (std::size_t k = 0; k < chunk.work.size(); ++k) {
                const Work& w = chunk.work[k];
                const CutMove& m = *w.move;
                const std::size_t to = chunk.ends[k];
                if (m.cuts) {
                    for (std::size_t f = from; f < to; ++f) {
                        const Found& hit = chunk.found[f];
                        if (hit.z < grid[hit.node]) StoreHeight(&grid[hit.node], hit.z);
                    }
                } else {
                    if (open && open->move != m.move.index) close();
                    for (std::size_t f = from; f < to; ++f) {
                        const Found& hit = chunk.found[f];
                        const double top = std::max(grid[hit.node], plan.stock.z0);
                        if (!(std::max(hit.worn, plan.stock.z0) < top)) continue;
                        const double depth = top - std::max(hit.z, plan.stock.z0);
                        if (open && !(depth > open->depth)) continue;
                        const std::uint64_t i = block.i0 + hit.node % block.Width();
                        const std::uint64_t j = block.j0 + hit.node / block.Width();
                        open = RapidContact{m.move.index, m.move.line, depth, g.X(i), g.Y(j)};
                    }
                }
                from = to;
                if (w.last) ++done;
            }
            if (progress) progress(done);
        },
        kChunksPerJob);
    close();
    for (double& h : heights) h = std::max(h, plan.stock.z0);
    return contacts;
}

CutReport ReportOfCut(const CutPlan& plan, const std::vector<double>& heights,
                      const std::vector<double>* design, double tolerance)
{
    CutReport r;
    r.tolerance = tolerance;
    r.nodes = heights.size();
    const machined::NodeBlock& block = plan.block;
    for (std::size_t n = 0; n < heights.size(); ++n) {
        if (heights[n] < plan.stock.z1) ++r.cutNodes;
        if (!design || std::isnan((*design)[n])) continue;
        ++r.designNodes;
        const double deviation = heights[n] - (*design)[n];
        if (std::fabs(deviation) <= tolerance) ++r.withinTolerance;
        const double x = plan.grid.X(block.i0 + n % block.Width());
        const double y = plan.grid.Y(block.j0 + n / block.Width());
        if (deviation < 0 && (!r.maxGouge || -deviation > r.maxGouge->value))
            r.maxGouge = NodeFigure{-deviation, x, y};
        if (deviation > 0 && (!r.maxExcess || deviation > r.maxExcess->value))
            r.maxExcess = NodeFigure{deviation, x, y};
    }
    return r;
}

}  // namespace calculator
