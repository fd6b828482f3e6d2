/*
 * Gives the swept-surface functions definitions to link against; SweepMove throws SweepError
 * whatever its arguments, so its visitor is never called.
 */
#include "swept/swept_surface.h"

namespace swept {

std::uint64_t DefaultSteps(const CutterSolid&, const Pose&, const Pose&) { return 1; }
Pose PoseAt(const Pose& p0, const Pose&, double) { return p0; }
Vec3 VelocityAt(const Pose&, const Pose&, double, const Vec3&) { return {}; }

void SweepMove(const CutterSolid&, const Pose&, const Pose&, const SweepOptions&, SweepVisitor&)
{
    throw SweepError("the swept surface is not built yet");
}

}  // namespace swept
