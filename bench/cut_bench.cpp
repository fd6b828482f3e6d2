// The exact height of a node for a move against dropping the cutter onto the same vertical line
// at 64 sampled instants of the move, as the simulators sample: over the (node, move) pairs of a
// five-axis finishing path, every node of a 0.2 mm grid within each move's rectangle. Both take
// the cutter's lowest point at a pose from the same routine; the sampled one takes its 64 poses
// once a move, outside the nodes' loop, and asks nothing of a pose beyond the line's meeting it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "math/machined/cutter_on_line.h"
#include "math/machined/move_on_line.h"
#include "math/swept/motion.h"

namespace {

const double kPi = 4 * std::atan(1.0);
constexpr double kGrid = 0.2;
constexpr int kSamples = 64;
const swept::CutterSolid kCutter{3, 2, 20};

// bench/run's five-axis zig-zag: 4 mm moves, the axis leaning to and fro by up to 3 degrees.
std::vector<swept::Pose> Path(int moves)
{
    std::vector<swept::Pose> poses;
    for (int k = 0; k <= moves; ++k) {
        const double lean = 3 * kPi / 180 * std::sin(0.1 * k);
        poses.push_back({{4.0 * (k % 25), 0.5 * (k / 25), 0.2 * std::sin(0.3 * k)},
                         {std::sin(lean), 0, std::cos(lean)}});
    }
    return poses;
}

const std::vector<swept::Pose> kPath = Path(100);

// The nodes of the grid within a rectangle.
template <class Each>
void Nodes(const machined::Bounds& b, Each&& each)
{
    for (double y = std::ceil(b.y0 / kGrid) * kGrid; y <= b.y1; y += kGrid)
        for (double x = std::ceil(b.x0 / kGrid) * kGrid; x <= b.x1; x += kGrid) each(x, y);
}

void BM_CutNodeMove(benchmark::State& state)
{
    std::size_t pairs = 0;
    for (auto _ : state) {
        pairs = 0;
        for (std::size_t m = 0; m + 1 < kPath.size(); ++m) {
            if (kPath[m].tip.x > kPath[m + 1].tip.x) continue;  // the zig-zag's returns
            const machined::MachinedMove move(kCutter, kPath[m], kPath[m + 1]);
            Nodes(move.bounds(), [&](double x, double y) {
                benchmark::DoNotOptimize(move.Lowest(x, y));
                ++pairs;
            });
        }
    }
    state.counters["pairs"] = static_cast<double>(pairs);
    state.SetItemsProcessed(static_cast<std::int64_t>(pairs) * state.iterations());
}

void BM_CutSampled64(benchmark::State& state)
{
    std::size_t pairs = 0;
    std::vector<swept::detail::Frame> poses(kSamples);
    for (auto _ : state) {
        pairs = 0;
        for (std::size_t m = 0; m + 1 < kPath.size(); ++m) {
            if (kPath[m].tip.x > kPath[m + 1].tip.x) continue;
            // The same rectangle of nodes as the exact height's.
            const machined::MachinedMove move(kCutter, kPath[m], kPath[m + 1]);
            const swept::detail::Motion motion = swept::detail::MakeMotion(kPath[m], kPath[m + 1]);
            for (int k = 0; k < kSamples; ++k)
                poses[k] = swept::detail::FrameAt(motion, k / (kSamples - 1.0));
            Nodes(move.bounds(), [&](double x, double y) {
                double lowest = std::numeric_limits<double>::infinity();
                for (const swept::detail::Frame& f : poses) {
                    const machined::LineContact c =
                        machined::CutterOnLine(kCutter, f.tip, f.a, x, y, false);
                    if (c.meets && c.z < lowest) lowest = c.z;
                }
                benchmark::DoNotOptimize(lowest);
                ++pairs;
            });
        }
    }
    state.counters["pairs"] = static_cast<double>(pairs);
    state.SetItemsProcessed(static_cast<std::int64_t>(pairs) * state.iterations());
}

BENCHMARK(BM_CutNodeMove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutSampled64)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
