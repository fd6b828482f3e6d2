#pragma once

/// @file
/// @brief Passes of the cutter over a surface: the scallop between two, the stepover for a
/// scallop height, and the machined profile of one.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <torus_silhouette/cutter.hpp>
#include <torus_silhouette/error.hpp>
#include <torus_silhouette/export.hpp>

namespace torus_silhouette {

/// How the tool axis stands to a pass, in the surface frame: f the feed, N the surface normal out
/// of the material, c = N x f across the feed. The axis is (sin L cos T, sin T, cos L cos T) in
/// (f, c, N); both angles within (-90, 90) degrees.
struct PassPose {
    double leadDegrees = 0;  ///< L, the lean toward the feed
    double tiltDegrees = 0;  ///< T, the lean across it
};

/// Which way neighbouring passes run.
enum class PassPattern {
    OneWay,  ///< every pass the same way
    Zigzag   ///< every second pass the other way, its profile mirrored about its contact point
};

/// The passes and the surface they lie on.
struct Passes {
    PassPattern pattern = PassPattern::OneWay;  ///< which way they run
    /// Nothing for a flat surface; else a cylinder with its axis along the feed, convex for a
    /// radius above 0, concave below; not 0.
    std::optional<double> surfaceRadius;
};

/// A point of the plane across the feed, from a pass's contact point.
struct ProfilePoint {
    double across;  ///< along c
    double up;      ///< along N
};

/// The scallop between two passes.
struct Scallop {
    double stepover;    ///< the distance between the passes along the surface
    double height;      ///< of the cusp above the design surface (along the radius on a cylinder)
    ProfilePoint cusp;  ///< where the passes' profiles cross, in the first pass's frame
};

/// Where the cutter reaches into a concave surface beside its contact point.
struct Gouge {
    double depth;        ///< how deep
    ProfilePoint where;  ///< the deepest point, in the pass's frame
};

/// A scallop, or the gouge that leaves none: exactly one of the two is set.
struct ScallopResult {
    std::optional<Scallop> scallop;  ///< the scallop, where the cutter does not gouge
    std::optional<Gouge> gouge;      ///< the gouge, where it does
};

/// The names the inputs of passes go by, which the messages of Error name them by. The defaults
/// are the library's own, the members and parameters that hold them; a front that takes them by
/// other names gives those.
struct PassNames {
    std::string_view lead = "leadDegrees";             ///< the lead
    std::string_view tilt = "tiltDegrees";             ///< the tilt
    std::string_view surfaceRadius = "surfaceRadius";  ///< the surface's radius
    std::string_view pattern = "pattern";              ///< the pattern's name
    std::string_view stepover = "stepover";            ///< a stepover
    std::string_view height = "height";                ///< a scallop height
};

/// The pattern named "one-way" or "zigzag", as the command line's --pattern takes it; Error for
/// any other name.
TORUS_SILHOUETTE_API PassPattern PassPatternNamed(std::string_view name);

/// "gouges: D mm deep at across U, up V", as the command line says it.
TORUS_SILHOUETTE_API std::string GougeText(const Gouge& gouge);

/// The scallop between passes @p stepover (> 0) apart, as `torus-silhouette scallop --stepover`
/// gives it. The cutter needs R >= 0 and r > 0. Throws Error for input the command refuses and
/// for a stepover wider than the cutter can bridge.
TORUS_SILHOUETTE_API ScallopResult ScallopForStepover(const Cutter& cutter, const PassPose& pose,
                                                      const Passes& passes, double stepover);

/// The largest stepover whose scallop does not exceed @p height (>= 0), with its cusp, as
/// `torus-silhouette scallop --height` gives it; where no stepover the cutter can bridge reaches
/// the height, the widest it can.
TORUS_SILHOUETTE_API ScallopResult StepoverForHeight(const Cutter& cutter, const PassPose& pose,
                                                     const Passes& passes, double height);

/// ScallopForStepover with the inputs named as @p names and @p passNames say.
TORUS_SILHOUETTE_API ScallopResult ScallopForStepover(const Cutter& cutter, const PassPose& pose,
                                                      const Passes& passes, double stepover,
                                                      const InputNames& names,
                                                      const PassNames& passNames);

/// StepoverForHeight with the inputs named as @p names and @p passNames say.
TORUS_SILHOUETTE_API ScallopResult StepoverForHeight(const Cutter& cutter, const PassPose& pose,
                                                     const Passes& passes, double height,
                                                     const InputNames& names,
                                                     const PassNames& passNames);

/// The machined profile of one pass, the lower boundary of the cutter's shadow cast along the
/// feed, from one end of the corner to the other: @p points points evenly along it (at least 2),
/// and the contact point 0, 0 and the ends of a flat seen edge on among them, as
/// `torus-silhouette profile` writes it with 1001. The cutter needs R >= 0 and r > 0.
TORUS_SILHOUETTE_API std::vector<ProfilePoint> PassProfile(const Cutter& cutter,
                                                           const PassPose& pose,
                                                           std::size_t points = 1001);

/// PassProfile with the inputs named as @p names and @p passNames say.
TORUS_SILHOUETTE_API std::vector<ProfilePoint> PassProfile(const Cutter& cutter,
                                                           const PassPose& pose, std::size_t points,
                                                           const InputNames& names,
                                                           const PassNames& passNames);

}  // namespace torus_silhouette
