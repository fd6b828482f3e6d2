// The swept surface of a move behind the public interface.
#include <torus_silhouette/sweep.hpp>

#include "api/guarded.h"
#include "math/swept/swept_surface.h"
#include "toolpath/path_sweep.h"

namespace torus_silhouette {

namespace {

swept::Vec3 In(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 Out(const swept::Vec3& v) { return {v.x, v.y, v.z}; }
swept::Pose In(const Pose& p) { return {In(p.tip), In(p.axis)}; }

swept::CutterSolid Solid(const Cutter& c, std::optional<double> fluteLength)
{
    return {c.majorRadius, c.minorRadius, fluteLength ? *fluteLength : DefaultFluteLength(c)};
}

SweepVertex Out(const swept::SweepVertex& v)
{
    return {Out(v.point), Out(v.normal), v.tau, static_cast<Part>(v.part)};
}

// Hands the mathematics' vertices and triangles on as the public types.
class Forward final : public swept::SweepVisitor {
public:
    Forward(const VertexVisitor& vertex, const TriangleVisitor& triangle)
        : vertex_(vertex), triangle_(triangle)
    {
    }
    void Vertex(const swept::SweepVertex& v) override { vertex_(Out(v)); }
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) override
    {
        triangle_({a, b, c});
    }

private:
    const VertexVisitor& vertex_;
    const TriangleVisitor& triangle_;
};

// SweepMove refuses its input before it sends anything, so an Error never interrupts the
// visitors; the visitors' own exceptions pass through as they are.
void Sweep(const swept::CutterSolid& solid, const Pose& from, const Pose& to,
           std::uint32_t sections, std::uint64_t steps, swept::SweepVisitor& visitor)
{
    try {
        swept::SweepMove(solid, In(from), In(to), {sections, steps}, visitor);
    } catch (const swept::SweepError& e) {
        throw Error(e.what());
    }
}

}  // namespace

double DefaultFluteLength(const Cutter& cutter) noexcept
{
    return calculator::DefaultFluteLength(cutter.majorRadius, cutter.minorRadius);
}

std::uint64_t DefaultSteps(const Cutter& cutter, const Pose& from, const Pose& to)
{
    return detail::Guarded(
        [&] { return swept::DefaultSteps(Solid(cutter, std::nullopt), In(from), In(to)); });
}

void SweepMove(const Cutter& cutter, const Pose& from, const Pose& to, const SweepOptions& options,
               const VertexVisitor& vertex, const TriangleVisitor& triangle)
{
    Forward forward(vertex, triangle);
    Sweep(Solid(cutter, options.fluteLength), from, to, options.sections, options.steps, forward);
}

// The 1.0 calls, for the programs built against them. A program built against 1.0 hands over
// the SweepOptions of 1.0, without fluteLength, so these read only the members 1.0 had.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

swept::CutterSolid In(const CutterSolid& c)
{
    return {c.majorRadius, c.minorRadius, c.fluteLength};
}

class ForwardToVisitor final : public swept::SweepVisitor {
public:
    explicit ForwardToVisitor(torus_silhouette::SweepVisitor& to) : to_(to) {}
    void Vertex(const swept::SweepVertex& v) override { to_.vertex(Out(v)); }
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
    ForwardToVisitor forward(visitor);
    Sweep(In(cutter), from, to, options.sections, options.steps, forward);
}

#pragma GCC diagnostic pop

}  // namespace torus_silhouette
