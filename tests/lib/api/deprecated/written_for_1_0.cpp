// A program written against 1.0: the names 1.1 deprecates, used as 1.0 documented them. It
// compiles with every warning but the deprecations, and each deprecated call warns.
#include <cstdint>
#include <cstdio>
#include <torus_silhouette/torus_silhouette.hpp>

namespace ts = torus_silhouette;

namespace {

struct Count : ts::SweepVisitor {
    std::uint64_t vertices = 0, triangles = 0;
    void vertex(const ts::SweepVertex&) override { ++vertices; }
    void triangle(std::uint32_t, std::uint32_t, std::uint32_t) override { ++triangles; }
};

}  // namespace

int main()
{
    const ts::Pose from{{0, 0, 0}, {0, 0, 1}}, to{{10, 0, -1}, {0.2, 0, 1}};
    const ts::CutterSolid solid{3, 2, 20};
    const ts::SweepOptions options{36, 0};
    Count count;
    ts::SweepMove(solid, from, to, options, count);
    ts::SweepMove({}, from, to, {36, 0}, count);
    std::printf("%llu steps, %llu vertices\n",
                static_cast<unsigned long long>(ts::DefaultSteps(solid, from, to)),
                static_cast<unsigned long long>(count.vertices));
}
