#pragma once

/// @file
/// @brief Passes of the cutter over a surface: the scallop between two, the stepover for a
/// scallop height, and the machined profile of one.

#include <cstddef>
#include <memory>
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
/// gives it, the cutter cutting up to DefaultFluteLength: the higher cusp where zig-zag leaves
/// two. The cutter needs R >= 0, r >= 0 (0: a flat end mill) and R + r > 0. Throws Error for
/// input the command refuses and for a stepover wider than the cutter can bridge. ScallopSolver
/// gives the cusps, where they lie on the cutter, and another flute length.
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
/// feed, from one end to the other: @p points points evenly along the corner (at least 2), the
/// contact point 0, 0 and the ends of a flat seen edge on among them, and on the side a tilted
/// axis leans to the shank's top at DefaultFluteLength and points along the rim of its top after
/// it, as `torus-silhouette profile` writes it with 1001. The cutter needs R >= 0, r >= 0 and
/// R + r > 0.
TORUS_SILHOUETTE_API std::vector<ProfilePoint> PassProfile(const Cutter& cutter,
                                                           const PassPose& pose,
                                                           std::size_t points = 1001);

/// PassProfile with the inputs named as @p names and @p passNames say.
TORUS_SILHOUETTE_API std::vector<ProfilePoint> PassProfile(const Cutter& cutter,
                                                           const PassPose& pose, std::size_t points,
                                                           const InputNames& names,
                                                           const PassNames& passNames);

/// What PassProfile takes besides the cutter and its pose. Since 1.1.
struct ProfileOptions {
    std::size_t points = 1001;  ///< points evenly along the corner, at least 2
    /// The shank's top above the tip, at least r; nothing: DefaultFluteLength.
    std::optional<double> fluteLength = std::nullopt;
};

/// PassProfile with its options, as `torus-silhouette profile --flute-length` writes it, the
/// inputs named as @p names and @p passNames say. Since 1.1.
TORUS_SILHOUETTE_API std::vector<ProfilePoint> PassProfile(const Cutter& cutter,
                                                           const PassPose& pose,
                                                           const ProfileOptions& options,
                                                           const InputNames& names = {},
                                                           const PassNames& passNames = {});

/// The part of the cutter a cusp lies on. Since 1.1.
enum class CutterPart {
    Flat,    ///< the flat end, seen edge on
    Corner,  ///< the corner (a flat end mill's sharp rim)
    Shank    ///< the shank's side or the rim of its top: a wall between the passes, not a scallop
};

/// Where two neighbouring passes' profiles cross. Since 1.1.
struct Cusp {
    double height;       ///< above the design surface (along the radius on a cylinder)
    ProfilePoint where;  ///< in the first pass's frame
    CutterPart on;       ///< the part of the cutter it lies on (the shank where either pass's is)
};

/// The scallop between neighbouring passes with every cusp they leave. Since 1.1.
struct PassScallop {
    double stepover;    ///< the distance between the passes along the surface
    double height;      ///< the scallop: the higher cusp's height
    ProfilePoint cusp;  ///< the higher cusp (the first where they are equal)
    CutterPart on;      ///< where the higher cusp lies on the cutter
    /// One way, the one cusp between each pass and the next. Zig-zag's profiles alternate and so
    /// do its two cusps: the first between a pass and its neighbour along c, the second between
    /// that neighbour and the next.
    std::vector<Cusp> cusps;
};

/// A PassScallop, the gouge that leaves none, or passes that never meet: exactly one of the three
/// is set. Since 1.1.
struct PassScallopResult {
    std::optional<PassScallop> scallop;  ///< the scallop, where the passes meet
    std::optional<Gouge> gouge;          ///< the gouge, where the cutter reaches into the surface
    /// Where the stepover is wider than the cutter can bridge, below its flute length or at all:
    /// the command line's sentence saying which.
    std::optional<std::string> neverMeet;
};

/// The passes of one cutter in one pose over one surface, set up once for many stepovers or
/// heights: the inputs checked and the gouge searched for when it is made, each answer then
/// solving its own crossing. Its answers may be asked from many threads at once. Since 1.1.
class TORUS_SILHOUETTE_API ScallopSolver {
public:
    /// Checks the cutter (R >= 0, r >= 0, R + r > 0), pose and passes as the command line does,
    /// and the flute length, the shank's top above the tip (above 0 and at least r; nothing:
    /// DefaultFluteLength); Error naming them by @p names and @p passNames.
    ScallopSolver(const Cutter& cutter, const PassPose& pose, const Passes& passes,
                  std::optional<double> fluteLength = std::nullopt, const InputNames& names = {},
                  const PassNames& passNames = {});
    ~ScallopSolver();
    /// Takes over @p other's set-up; @p other may then only be assigned to or destroyed.
    ScallopSolver(ScallopSolver&& other) noexcept;
    /// Takes over @p other's set-up.
    ScallopSolver& operator=(ScallopSolver&& other) noexcept;

    /// The flute length the cutter cuts up to.
    double fluteLength() const;
    /// Where the cutter reaches into a concave surface; then every answer is that gouge.
    const std::optional<Gouge>& gouge() const;

    /// The cusps between passes @p stepover (> 0) apart, as `torus-silhouette scallop
    /// --stepover` gives them. Throws Error for a stepover refused (not a finite number above 0).
    PassScallopResult forStepover(double stepover) const;
    /// The largest stepover whose scallop (zig-zag: the higher cusp) does not exceed @p height
    /// (>= 0), with its cusps, as `torus-silhouette scallop --height` gives it; where no stepover
    /// the cutter can bridge reaches the height, the widest it can. Throws Error for a height
    /// refused.
    PassScallopResult forHeight(double height) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace torus_silhouette
