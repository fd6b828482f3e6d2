#pragma once

#include <array>
#include <optional>

#include "math/machining/profile.h"
#include "math/machining/surface_rays.h"

namespace machining {

// Zig-zag: every second pass runs the other way, so its profile is the mirror image of the
// first's about its own contact point.
enum class Pattern { OneWay, Zigzag };

// Neighbouring passes, a stepover apart along the surface. The surface is flat, or a cylinder
// with its axis along the feed: convex for a radius > 0, concave for one < 0; the cutter keeps
// its pose in the local surface frame, so the second pass is the first turned about the axis.
struct Passes {
    Pattern pattern = Pattern::OneWay;
    std::optional<double> surfaceRadius;
};

// Where two neighbouring passes' profiles cross.
struct Cusp {
    double height = 0;   // above the design surface (along the radius on a cylinder)
    ProfilePoint point;  // in the first pass's frame
    Part on = Part::Corner;
};

struct Scallop {
    double stepover = 0;
    double height = 0;  // the higher cusp's: the scallop
    ProfilePoint cusp;  // the higher cusp, in the first pass's frame
    Part on = Part::Corner;
    // One way, every cusp is the first. Zig-zag's profiles alternate, and so do its cusps: the
    // first between a pass and its neighbour along c, the second between that neighbour and the
    // next; the scallop is the higher (the first where they are equal).
    std::array<Cusp, 2> cusps{};
    int cuspCount = 1;
};

// Where the cutter reaches into a concave surface beside the contact point.
struct Gouge {
    double depth = 0;
    ProfilePoint where;  // the deepest point, in the pass's frame
};

// Why there is no scallop to give.
enum class Refusal {
    None,
    NeverMeet,    // the stepover is wider than the cutter can bridge: the profiles never cross
    Gouges,       // the cutter reaches into the concave surface; see gouge
    AboveFlutes,  // the profiles would cross only on the shank above the flute length
};

struct ScallopAnswer {
    Refusal refusal = Refusal::None;
    Scallop scallop;  // when refusal is None
    Gouge gouge;      // when refusal is Gouges

    static ScallopAnswer Gouged(const Gouge& gouge) { return {Refusal::Gouges, {}, gouge}; }
};

// The scallop between passes of one cutter in one pose. Building it checks the pose against the
// surface for gouging once (the cutter up to its flute length); each answer then solves only its
// own crossing. Pure and immutable:
// one object may answer from many threads.
//
// Each side of a profile climbs away from its contact on a flat or convex surface, so the two
// passes' profiles cross once between the contacts and the crossing is bracketed there. On a
// concave surface that holds while the profile does not come back toward the surface beside
// the contact (as a flat end tilted in a wide trough does, short of gouging); there the crossing
// found is one where the profiles cross, and the stepover for a height the outermost points of
// the profile found at that height.
class ScallopSolver {
public:
    // Throws std::invalid_argument for a cutter, flute length or pose PassProfile refuses, or a
    // surface radius that is 0 or not finite.
    ScallopSolver(Cutter cutter, Pose pose, Passes passes, double fluteLength = kEndlessShank);

    // The cusps between passes `stepover` apart (> 0).
    ScallopAnswer forStepover(double stepover) const;
    // The largest stepover whose scallop (zig-zag: its higher cusp) does not exceed `height`
    // (>= 0), with that stepover's cusps. Where no stepover the cutter can bridge reaches the
    // height, the widest it can.
    ScallopAnswer forHeight(double height) const;

    const std::optional<Gouge>& gouge() const { return gouge_; }
    const PassProfile& profile() const { return profile_; }

private:
    // The crossing for these sides, and its ray coordinate on the first pass in *cuspX (the first
    // cusp's, for zig-zag).
    ScallopAnswer cross(double stepover, const detail::Side& left, const detail::Side& right,
                        double* cuspX) const;

    PassProfile profile_;
    Passes passes_;
    detail::SurfaceRays rays_;
    double scale_;  // R + r
    detail::Side left_, right_;
    // The sides as an endless shank would continue them: where the passes meet only there, they
    // meet above the flute length.
    detail::Side leftEndless_, rightEndless_;
    std::optional<Gouge> gouge_;
};

}  // namespace machining
