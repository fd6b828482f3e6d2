#pragma once

// The lowest point, on a vertical line, of the solid a cutter sweeps over one move of a five-axis
// path: the tip on the line from p0 to p1 (or on an arc or a NURBS curve), the axis turned at a
// constant rate, as the swept surface takes the motion (math/swept/swept_surface.h).
//
// Why it is exact: let f(tau) be the height of the cutter's lowest point on the line at the
// instant tau, where the line meets it. Where f has a minimum inside the move, the lowest point
// P grazes: its outward normal n is perpendicular to its velocity v, since n_z f'(tau) = n . v
// (P stays on the line, and the solid's boundary moves along n only with the velocity's share
// n . v). So the answer is f at an end of the move or at a root of the grazing function
// g(tau) = -n . v; g has the sign of f' (n_z < 0 at a lowest point), and where the line misses
// the cutter, g taken at the line's point nearest to it has the sign of the rate at which the
// distance between them changes, and meets the other where the line first touches. The roots
// are bracketed and found by Brent's method to the last bit of tau, never by sampling instants.
//
// Why one bracket suffices on a straight move with a fixed axis: the pairs (tau, z) with the
// point (x, y, z) inside the cutter at tau are the preimage of the convex solid under an affine
// map, a convex set, so f is convex on the one interval where it is defined and the distance
// convex outside it: g changes sign once, from - to +. A turning axis bends that map; the move is
// cut into pieces over which the axis turns by at most kPieceTurn, and the pieces' answers taken
// together.
//
// On an arc or a NURBS curve the tip's direction turns as well, and v takes the tip's velocity
// on its path: the move is cut where both the axis and the tip's direction turn by at most
// kPieceTurn and the tip runs at most the cutter's radius R + r, so that each piece, as a
// turning-axis piece of a straight move, has one lowest instant on a line. Its bounds hold the
// solid rigorously: on an arc the chord's box widened by the arc's deviation from its chord,
// (2 |d rho| d + rho_max d^2) / 8 for a piece turning by d, and the axis's reach d^2 / 8; on a
// curve (positive weights) the box of the piece's own control points, whose hull holds it, with
// the body's boxes about the tip. That one bracket then suffices is, as for the turning axis,
// what the tests against dense sampling show (exact by test, not by a theorem).
//
// Every function here is pure and thread-safe: a front runs moves and lines on every core.

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "math/machined/cutter_on_line.h"
#include "math/swept/motion.h"
#include "math/swept/swept_surface.h"

namespace machined {

using swept::Pose;

// The most the axis, and the tip's direction, turn over one piece of a move, in radians.
inline const double kPieceTurn = 4 * std::atan(1.0) / 180;

// The most pieces a move is cut into: a helix of some 2900 turns.
inline constexpr std::size_t kMaxPieces = std::size_t{1} << 20;

// A rectangle in x and y and a height: the swept solid lies in the rectangle and above the height.
struct Bounds {
    double x0, y0, x1, y1, z0;
};

// The lowest point on a line, at the instant tau of the move.
struct MoveLowest {
    double z, tau;
};

class MachinedMove {
public:
    // The cutter (R >= 0, r >= 0, fluteLength >= r, finite) on the move from p0 to p1. Throws
    // swept::SweepError for a cutter or pose that cannot be moved (as SweepMove refuses them,
    // r = 0 allowed).
    MachinedMove(const CutterSolid& cutter, const Pose& p0, const Pose& p1);

    // The same, the tip on `path` (a Line: the move above, bit for bit), and the solid `lift`
    // up its axis from the path's tip at every instant (0: on it; a worn solid's place). Throws
    // SweepError too for a path that is not one (as SweepMove refuses it), a lift below 0 or not
    // finite, or a move that would be cut into more than kMaxPieces pieces.
    MachinedMove(const CutterSolid& cutter, const Pose& p0, const Pose& p1,
                 const swept::TipPath& path, double lift = 0);

    const Bounds& bounds() const { return bounds_; }
    // The number of pieces the move is solved in.
    std::size_t pieces() const { return pieces_.size(); }

    // The box of the path's tip over the move: its two ends on a line; on an arc or a curve
    // also where a coordinate of the tip turns back within the move, found by bisection.
    struct TipBox {
        Vec3 low, high;
    };
    TipBox TipRange() const;

    // The lowest point of the swept solid on the vertical line through (x, y), if the line
    // meets it below `ceiling`; nullopt otherwise (a point at or above the ceiling may be
    // reported or not: a caller that holds a height already asks only for what lies lower).
    std::optional<MoveLowest> Lowest(
        double x, double y, double ceiling = std::numeric_limits<double>::infinity()) const;

    // Runs of consecutive pieces, each with the rectangle that holds its solid, no wider or
    // longer than its first piece's by more than R + r (a straight move is one run, the whole
    // move): a front that asks each run only on the nodes of its rectangle asks a long arc or
    // curve where each part of it reaches, as it would its chords.
    struct Run {
        std::size_t first, end;  // its pieces
        Bounds bounds;
    };
    const std::vector<Run>& runs() const { return runs_; }

    // Lowest over the run's pieces only: the lowest of every run's answers is Lowest's.
    std::optional<MoveLowest> Lowest(double x, double y, double ceiling, const Run& run) const;

private:
    struct Instant {
        double tau;
        Vec3 tip, axis;
        Vec3 velocity;  // the tip's
    };
    struct Piece {
        Instant from, to;
        Bounds start, end;  // the boxes of the solid at its two ends
        double slack;       // how far the solid may stray from their chord, rounding included
        Bounds bounds;      // the two boxes and the slack together
        // The solid at s of the piece lies in the chord's box there, (1 - s) start + s end, grown
        // by the slack; else (a curve's) only in `bounds`.
        bool narrows = true;
    };
    struct Sample {
        double tau;
        bool meets;
        double z;
        double grazing;  // -n . v
    };
    void StraightPieces();
    void PathPieces();
    Instant InstantAt(double tau) const;
    Sample Evaluate(const Instant& at, double x, double y) const;
    void Solve(const Piece& piece, double x, double y, double ceiling,
               std::optional<MoveLowest>& best) const;

    CutterSolid cutter_;
    double lift_ = 0;
    swept::detail::Motion motion_;
    std::vector<Piece> pieces_;
    Bounds bounds_;
    std::vector<Run> runs_;
};

}  // namespace machined
