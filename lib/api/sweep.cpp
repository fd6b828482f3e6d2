// The swept surface of a move behind the public interface.
#include <torus_silhouette/torus_silhouette.hpp>

#include "api/guarded.h"
#include "math/swept/swept_surface.h"

namespace torus_silhouette {

namespace {

swept::Vec3 In(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 Out(const swept::Vec3& v) { return {v.x, v.y, v.z}; }
swept::Pose In(const Pose& p) { return {In(p.tip), In(p.axis)}; }
swept::CutterSolid In(const CutterSolid& c)
{
    return {c.majorRadius, c.minorRadius, c.fluteLength};
}

// Hands the mathematics' vertices and triangles on as the public types.
class Forward final : public swept::SweepVisitor {
public:
    explicit Forward(torus_silhouette::SweepVisitor& to) : to_(to) {}
    void Vertex(const swept::SweepVertex& v) override
    {
        to_.vertex({Out(v.point), Out(v.normal), v.tau, static_cast<Part>(v.part)});
    }
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) override
    {
        to_.triangle(a, b, c);
    }

private:
    torus_silhouette::SweepVisitor& to_;
};

}  // namespace

SweepVisitor::~SweepVisitor() = default;

std::uint64_t DefaultSteps(const CutterSolid& cutter, const Pose& from, const Pose& to)
{
    return detail::Guarded([&] { return swept::DefaultSteps(In(cutter), In(from), In(to)); });
}

void SweepMove(const CutterSolid& cutter, const Pose& from, const Pose& to,
               const SweepOptions& options, SweepVisitor& visitor)
{
    Forward forward(visitor);
    // SweepMove refuses its input before it sends anything, so an Error never interrupts the
    // visitor; the visitor's own exceptions pass through as they are.
    try {
        swept::SweepMove(In(cutter), In(from), In(to), {options.sections, options.steps}, forward);
    } catch (const swept::SweepError& e) {
        throw Error(e.what());
    }
}

}  // namespace torus_silhouette
