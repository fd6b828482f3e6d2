// The public entry: the checks of the cutter and the options, the default count of steps, and
// the walk over a move's instants that gathers each instant's pieces (corner, shank, flat end)
// and has them joined to the previous instant's.

#include "math/swept/swept_surface.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "math/swept/corner_grazing.h"
#include "math/swept/flat_grazing.h"
#include "math/swept/instant.h"
#include "math/swept/motion.h"
#include "math/swept/piece.h"
#include "math/swept/shank_grazing.h"
#include "math/swept/strips.h"
#include "math/swept/vector_ops.h"

namespace swept {
namespace {

using namespace detail;

void CheckCutter(const CutterSolid& c)
{
    if (!std::isfinite(c.R) || !std::isfinite(c.r) || !std::isfinite(c.fluteLength))
        throw SweepError("the cutter's dimensions must be finite");
    if (c.R > kLargest || c.r > kLargest || c.fluteLength > kLargest)
        throw SweepError("the cutter's dimensions are beyond 1e100");
    if (c.R < 0) throw SweepError("the flat end's radius R must be at least 0");
    if (c.r < 0) throw SweepError("the corner radius r must be at least 0");
    if (c.R == 0 && c.r == 0) throw SweepError("a cutter of radius 0 sweeps nothing");
    if (c.fluteLength < c.r)
        throw SweepError("the flute length must be at least the corner radius");
}

class MoveSweeper {
public:
    MoveSweeper(const CutterSolid& c, const Motion& m, std::uint32_t sections, SweepVisitor& v)
        : c_(c),
          m_(m),
          n_(sections),
          scale_(ScaleOf(c, m)),
          grid_(SectionGrid(sections)),
          strips_(sections, v)
    {
    }

    void Run(std::uint64_t steps)
    {
        std::vector<Piece> previous, current;
        for (std::uint64_t k = 0; k <= steps; ++k) {
            const double tau = static_cast<double>(k) / static_cast<double>(steps);
            current = PiecesAt(tau);
            for (Piece& p : current) strips_.Emit(p, tau);
            strips_.Join(previous, current);
            std::swap(previous, current);
        }
    }

private:
    std::vector<Piece> PiecesAt(double tau) const
    {
        const Instant in = InstantAt(c_, m_, scale_, tau);
        const Sampler s(c_, in, n_);
        std::vector<Piece> pieces;
        CornerPieces(c_, in, s, grid_, pieces);
        ShankPieces(c_, in, s, grid_, pieces);
        if (c_.R > 0) FlatPieces(c_, in, s, n_, pieces);
        return pieces;
    }

    const CutterSolid& c_;
    const Motion& m_;
    std::uint32_t n_;
    VelocityScale scale_;
    std::vector<GridAngle> grid_;
    Strips strips_;
};

}  // namespace

std::uint64_t DefaultSteps(const CutterSolid& cutter, const Pose& p0, const Pose& p1)
{
    CheckCutter(cutter);
    const Motion m = MakeMotion(p0, p1);
    // Without a turn every instant grazes on the same curves, carried along the line: the two
    // ends' strips are the exact surface.
    if (!m.turns) return 1;
    // A flat end mill has no corner radius to scale the tip's spacing: its radius does.
    const double radius = cutter.r > 0 ? cutter.r : cutter.R;
    const double byTip = std::ceil(Length(m.u) / (radius / 4));
    const double byAxis = std::ceil(m.phi / kDegToRad - 1e-9);
    const double steps = std::max({1.0, byTip, byAxis});
    if (!(steps <= static_cast<double>(MaxSteps)))
        throw SweepError("a move is too long for its steps to be counted");
    return static_cast<std::uint64_t>(steps);
}

std::uint64_t DefaultSteps(const CutterSolid& cutter, const Pose& p0, const Pose& p1,
                           const TipPath& path)
{
    if (path.kind == TipPath::Kind::Line) return DefaultSteps(cutter, p0, p1);
    CheckCutter(cutter);
    const Motion m = MakeMotion(p0, p1, path);
    // Every instant is needed, whether or not the axis turns: the tip's direction does.
    const double radius = cutter.r > 0 ? cutter.r : cutter.R;
    const double spacing = radius / 4, degree = kDegToRad;
    double byTip = 0, byTurn = 0;
    if (path.kind == TipPath::Kind::Arc) {
        // No step is longer than the fastest speed's, and the tangent turns with the angle.
        byTip = std::ceil(TipSpeed(m) / spacing);
        byTurn = std::ceil(path.turn * (path.last - path.first) / degree - 1e-9);
    } else {
        byTip = CurveSteps(m, spacing, degree, byTurn);
    }
    const double byAxis = std::ceil(m.phi / kDegToRad - 1e-9);
    const double steps = std::max({1.0, byTip, byTurn, byAxis});
    if (!(steps <= static_cast<double>(MaxSteps)))
        throw SweepError("a move is too long for its steps to be counted");
    return static_cast<std::uint64_t>(steps);
}

void SweepMove(const CutterSolid& cutter, const Pose& p0, const Pose& p1,
               const SweepOptions& options, SweepVisitor& visitor)
{
    SweepMove(cutter, p0, p1, TipPath{}, options, visitor);
}

void SweepMove(const CutterSolid& cutter, const Pose& p0, const Pose& p1, const TipPath& path,
               const SweepOptions& options, SweepVisitor& visitor)
{
    CheckCutter(cutter);
    if (options.sections < 3) throw SweepError("at least 3 sections are needed");
    const Motion m = MakeMotion(p0, p1, path);
    const std::uint64_t steps = options.steps ? options.steps : DefaultSteps(cutter, p0, p1, path);
    if (steps > MaxSteps) throw SweepError("more steps than a move can be cut into");
    if (Still(m)) return;
    MoveSweeper(cutter, m, options.sections, visitor).Run(steps);
}

}  // namespace swept
