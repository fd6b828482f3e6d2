// Each routine and command beside a bare kernel doing the same arithmetic in plain doubles.
// bench/run pairs BM_X with BM_Bare_X and prints the ratio of their times.
#include <benchmark/benchmark.h>

#include <boost/math/tools/quartic_roots.hpp>
#include <chrono>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bare_kernels.h"
#include "calculator/commands.h"
#include "calculator/recording_fields.h"
#include "cli/option_reader.h"
#include "cli/scallop_options.h"
#include "math/geometry/angle_constants.h"
#include "math/geometry/vector3.h"
#include "math/machining/scallop.h"
#include "math/polynomial/quartic_solver.h"
#include "math/polynomial/real_roots.h"
#include "math/silhouette/every_angle.h"
#include "math/silhouette/silhouette_curve.h"
#include "math/silhouette/silhouette_height.h"
#include "math/swept/swept_surface.h"

namespace {

// The default fields.
struct Inputs {
    double R = 4, r = 4, Vx = 100.0789, Vz = 1, yT = 4.876, degrees = 87.464;
};

// Hides a value from the optimiser at each iteration, so that no kernel's work is hoisted out of
// the timing loop as loop-invariant.
template <class T>
T Opaque(T value)
{
    benchmark::DoNotOptimize(value);
    return value;
}

// The same for a lone double, through memory: GCC may hand DoNotOptimize's register form a
// general register for it and then read the double back as garbage.
double OpaqueNumber(double value)
{
    double* const at = &value;
    benchmark::DoNotOptimize(at);
    return *at;
}

// The quartic the command builds from the default fields.
struct Coefficients {
    double A, B, C, D, E;
};
Coefficients DefaultQuartic(const Inputs& in)
{
    const auto pow = arith::PlatformPow;
    const double s = std::sin(in.degrees * bare::kDegToRad);
    const double Q = std::sqrt((pow(in.Vz, 2) + pow(in.Vx, 2)) - pow(in.Vx, 2) * pow(s, 2));
    const double y = in.R * s + ((in.r * in.Vz) * s) / Q;
    const double VV = pow(in.Vz, 2) + pow(in.Vx, 2);
    return {(-pow(in.Vx, 2)) * pow(in.R, 2), ((2 * y) * in.R) * pow(in.Vx, 2),
            ((-pow(y, 2)) * pow(in.Vx, 2) + pow(in.R, 2) * VV) - pow(in.r, 2) * pow(in.Vz, 2),
            ((-2 * y) * in.R) * VV, pow(y, 2) * VV};
}

void BM_SilhouettePoint(benchmark::State& state)
{
    geometry::SetAngleConstants();
    for (auto _ : state) {
        const Inputs in = Opaque(Inputs());
        const Vector3 V{float(in.Vx), 0, float(in.Vz)};
        benchmark::DoNotOptimize(intersection::SilhouettePoint(V, in.R, in.r, in.degrees));
    }
}
void BM_Bare_SilhouettePoint(benchmark::State& state)
{
    for (auto _ : state) {
        const Inputs in = Opaque(Inputs());
        const bare::V3 V{float(in.Vx), 0, float(in.Vz)};
        benchmark::DoNotOptimize(bare::SilhouettePoint(V, in.R, in.r, in.degrees));
    }
}

void BM_SilhouetteHeight(benchmark::State& state)
{
    for (auto _ : state) {
        const Inputs in = Opaque(Inputs());
        const double theta = in.degrees * bare::kDegToRad;
        benchmark::DoNotOptimize(solvers::SilhouetteHeight(theta, in.R, in.r, in.Vx, in.Vz));
    }
}
void BM_Bare_SilhouetteHeight(benchmark::State& state)
{
    for (auto _ : state) {
        const Inputs in = Opaque(Inputs());
        const double theta = in.degrees * bare::kDegToRad;
        benchmark::DoNotOptimize(bare::Height(theta, in.R, in.r, in.Vx, in.Vz));
    }
}

void BM_SolveBisection(benchmark::State& state)
{
    geometry::SetAngleConstants();
    for (auto _ : state) {
        const Inputs in = Opaque(Inputs());
        std::int16_t budget = 100;
        benchmark::DoNotOptimize(Module2::SolveBisection(in.R, in.r, in.Vx, in.Vz, in.yT, budget));
    }
}
void BM_Bare_SolveBisection(benchmark::State& state)
{
    for (auto _ : state) {
        const Inputs in = Opaque(Inputs());
        std::int16_t budget = 100;
        benchmark::DoNotOptimize(bare::Bisection(in.R, in.r, in.Vx, in.Vz, in.yT, budget));
    }
}

void BM_SolveTangent(benchmark::State& state)
{
    geometry::SetAngleConstants();
    for (auto _ : state) {
        const Inputs in = Opaque(Inputs());
        std::int16_t budget = 100;
        benchmark::DoNotOptimize(Module1::SolveTangent(in.R, in.r, in.Vx, in.Vz, in.yT, budget));
    }
}
void BM_Bare_SolveTangent(benchmark::State& state)
{
    for (auto _ : state) {
        const Inputs in = Opaque(Inputs());
        std::int16_t budget = 100;
        benchmark::DoNotOptimize(bare::Tangent(in.R, in.r, in.Vx, in.Vz, in.yT, budget));
    }
}

void BM_SolveNewton2(benchmark::State& state)
{
    for (auto _ : state) {
        const Inputs in = Opaque(Inputs());
        benchmark::DoNotOptimize(Module4::SolveNewton2(in.R, in.r, in.Vx, in.Vz, in.yT));
    }
}
void BM_Bare_SolveNewton2(benchmark::State& state)
{
    for (auto _ : state) {
        const Inputs in = Opaque(Inputs());
        benchmark::DoNotOptimize(bare::Newton2(in.R, in.r, in.Vx, in.Vz, in.yT));
    }
}

void BM_SolveQuartic(benchmark::State& state)
{
    calculator::RecordingFields sink;
    calculator::Session session(sink, ".");
    for (auto _ : state) {
        const Coefficients k = DefaultQuartic(Opaque(Inputs()));
        arith::Real A = k.A, B = k.B, C = k.C, D = k.D, E = k.E;
        benchmark::DoNotOptimize(Module3::SolveQuartic(A, B, C, D, E, session.Roots, session));
        sink.events.clear();
    }
}
void BM_Bare_SolveQuartic(benchmark::State& state)
{
    bare::Messages shown;
    for (auto _ : state) {
        const Coefficients k = DefaultQuartic(Opaque(Inputs()));
        benchmark::DoNotOptimize(bare::Quartic(k.A, k.B, k.C, k.D, k.E, shown));
        shown.shown.clear();
    }
}

// The commands on the default fields, with a recording sink in place of the message boxes.
void RunCommand(benchmark::State& state, calculator::Button button, const char* target)
{
    calculator::RecordingFields fields;
    calculator::Session session(fields, ".");
    for (auto _ : state) {
        fields.setText(calculator::FieldId::PInter_2, target);
        calculator::Press(button, session);
        fields.events.clear();
    }
}
void BM_Command1(benchmark::State& s) { RunCommand(s, calculator::Button::Command1, "0"); }
void BM_Command2(benchmark::State& s) { RunCommand(s, calculator::Button::Command2, "4.876"); }
void BM_Resolution(benchmark::State& s) { RunCommand(s, calculator::Button::Resolution, "4.876"); }
void BM_Command3(benchmark::State& s) { RunCommand(s, calculator::Button::Command3, "4.876"); }
void BM_Command4(benchmark::State& s) { RunCommand(s, calculator::Button::Command4, "0"); }

// The bare commands read and write the same field texts as the commands, as bare_text.h does.
using calculator::FieldId;

void BM_Bare_Command1(benchmark::State& state)
{
    bare::Texts t;
    for (auto _ : state) {
        t[FieldId::PInter_2] = Opaque("0");
        const bare::V3 V{float(t.Read(FieldId::P1_1)), float(t.Read(FieldId::P1_2)),
                         float(t.Read(FieldId::P1_3))};
        bare::V3 p = bare::SilhouettePoint(V, t.Read(FieldId::TextGrandRayon),
                                           t.Read(FieldId::TextRayon), t.Read(FieldId::TextAngle));
        t[FieldId::PInter_1] = bare::FixedThree(p.X);
        t[FieldId::PInter_2] = bare::FixedThree(p.Y);
        t[FieldId::PInter_3] = bare::FixedThree(p.Z);
        p = bare::SilhouettePointXZ(V, t.Read(FieldId::TextGrandRayon), t.Read(FieldId::TextRayon),
                                    t.Read(FieldId::TextAngle));
        t[FieldId::PInter_4] = bare::FixedThree(p.X);
        t[FieldId::PInter_5] = bare::FixedThree(p.Y);
        t[FieldId::PInter_6] = bare::FixedThree(p.Z);
        benchmark::DoNotOptimize(t);
    }
}

// The solver commands: five fields read, the angle in degrees and (with a count) the count
// written.
template <class Solve>
void BareSolverCommand(benchmark::State& state, bool counted, Solve solve)
{
    bare::Texts t;
    for (auto _ : state) {
        t[FieldId::PInter_2] = Opaque("4.876");
        const double R = t.Read(FieldId::TextGrandRayon), r = t.Read(FieldId::TextRayon);
        const double Vx = t.Read(FieldId::P1_1), Vz = t.Read(FieldId::P1_3);
        const double yT = t.Read(FieldId::PInter_2);
        std::int16_t budget = 100;
        const double theta = solve(R, r, Vx, Vz, yT, budget);
        std::string& angle = t[FieldId::Text_Angle];
        angle = std::string();
        angle.reserve(32);
        bare::AppendNumber(angle, theta * bare::kRadToDeg);
        if (counted) t[FieldId::PInter_11] = bare::IntegerText(budget);
        benchmark::DoNotOptimize(t);
    }
}
void BM_Bare_Command2(benchmark::State& state) { BareSolverCommand(state, true, bare::Bisection); }
void BM_Bare_Resolution(benchmark::State& state) { BareSolverCommand(state, true, bare::Tangent); }
void BM_Bare_Command3(benchmark::State& state)
{
    BareSolverCommand(state, false,
                      [](double R, double r, double Vx, double Vz, double yT, std::int16_t&) {
                          return bare::Newton2(R, r, Vx, Vz, yT);
                      });
}

void BM_Bare_Command4(benchmark::State& state)
{
    const auto pow = arith::PlatformPow;
    bare::Texts t;
    bare::Messages shown;
    const auto show = [&](const char* text, double v) {
        std::string& m = shown.Add();
        m += text;
        bare::AppendNumber(m, v);
    };
    for (auto _ : state) {
        t[FieldId::PInter_2] = Opaque("0");
        // The consistency checks the command shows before it solves.
        Inputs in;
        in.R = t.Read(FieldId::TextGrandRayon), in.r = t.Read(FieldId::TextRayon);
        in.Vx = t.Read(FieldId::P1_1), in.Vz = t.Read(FieldId::P1_3);
        in.degrees = t.Read(FieldId::TextAngle);
        const double th = in.degrees * bare::kDegToRad, s = std::sin(th);
        // The root term through sin theta, computed afresh each time as the command does.
        const auto rootTerm = [&] {
            return std::sqrt((pow(in.Vz, 2) + pow(in.Vx, 2)) - pow(in.Vx, 2) * pow(s, 2));
        };
        const auto height = [&](double root) { return in.R * s + ((in.r * in.Vz) * s) / root; };
        const double y = height(rootTerm());
        show(" calcul A ", y);
        show(" calcul A D", y - height(rootTerm()));
        const double bySine = height(rootTerm()), c = std::cos(th);
        const double Qc = std::sqrt(pow(in.Vz, 2) + pow(in.Vx, 2) * pow(c, 2));
        show(" calcul diff ", bySine - height(Qc));
        show(" calcul A avant développe ",
             (pow(in.Vz, 2) + pow(in.Vx, 2) * (1 - pow(s, 2))) * pow(y - in.R * s, 2) -
                 (pow(in.r, 2) * pow(in.Vz, 2)) * pow(s, 2));
        // The quartic's coefficients, as the command forms them from y.
        const double VV = pow(in.Vz, 2) + pow(in.Vx, 2);
        const Coefficients k{
            (-pow(in.Vx, 2)) * pow(in.R, 2), ((2 * y) * in.R) * pow(in.Vx, 2),
            ((-pow(y, 2)) * pow(in.Vx, 2) + pow(in.R, 2) * VV) - pow(in.r, 2) * pow(in.Vz, 2),
            ((-2 * y) * in.R) * VV, pow(y, 2) * VV};
        show(" calcul 17 ",
             k.A * pow(s, 4) + k.B * pow(s, 3) + k.C * pow(s, 2) + k.D * pow(s, 1) + k.E);
        show(" calcul 17 ", pow(s, 4) + (k.B / k.A) * pow(s, 3) + (k.C / k.A) * pow(s, 2) +
                                (k.D / k.A) * pow(s, 1) + k.E / k.A);
        benchmark::DoNotOptimize(bare::Quartic(k.A, k.B, k.C, k.D, k.E, shown));
        shown.shown.clear();
    }
}

// The whole silhouette curve in 10^6 sections: both points and the height of each.
void BM_Curve(benchmark::State& state)
{
    sections::CurveRequest request;
    request.step = 360.0 / 999999;
    for (auto _ : state) benchmark::DoNotOptimize(sections::ComputeCurve(request).sections.size());
}
void BM_Bare_Curve(benchmark::State& state)
{
    struct Section {
        double theta;
        bare::BarePair points;
        double height;
    };
    const double step = 360.0 / 999999;
    for (auto _ : state) {
        std::vector<Section> sections;
        sections.reserve(1000000);
        for (int k = 0; k < 1000000; ++k) {
            // Fresh inputs each section, so that no prescribed call is hoisted out of the loop.
            const Inputs in = Opaque(Inputs());
            const bare::V3 V{float(in.Vx), 0, float(in.Vz)};
            const double theta = k * step;
            sections.push_back({theta, bare::SilhouettePoints(V, in.R, in.r, theta),
                                bare::Height(theta * bare::kDegToRad, in.R, in.r, in.Vx, in.Vz)});
        }
        benchmark::DoNotOptimize(sections.data());
    }
}
BENCHMARK(BM_Curve)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Bare_Curve)->Unit(benchmark::kMillisecond)->Iterations(3);

// One vertex of a five-axis move's swept surface against one section of the curve (its two points
// and its height), each as the time of the whole divided by the count.
void BM_CurveSection(benchmark::State& state)
{
    const sections::CurveRequest request;
    for (auto _ : state) {
        std::size_t count = 0;
        const auto start = std::chrono::steady_clock::now();
        sections::ForEachSection(request, [&](const sections::CurveSection& s) {
            benchmark::DoNotOptimize(s);
            ++count;
            return true;
        });
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(spent.count() / static_cast<double>(count));
    }
}
void BM_SweepVertex(benchmark::State& state)
{
    struct Sink : swept::SweepVisitor {
        std::size_t count = 0;
        void Vertex(const swept::SweepVertex& v) override
        {
            benchmark::DoNotOptimize(v);
            ++count;
        }
        void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) override
        {
            benchmark::DoNotOptimize(a + b + c);
        }
    };
    const swept::CutterSolid cutter{3, 2, 20};
    auto tilted = [](double from, double azimuth) {
        const double t = from * bare::kDegToRad, a = azimuth * bare::kDegToRad;
        return swept::Vec3{std::sin(t) * std::cos(a), std::sin(t) * std::sin(a), std::cos(t)};
    };
    const swept::Pose p0{{0, 0, 0}, tilted(10, 0)}, p1{{6, 2, -1}, tilted(20, 30)};
    for (auto _ : state) {
        Sink sink;
        const auto start = std::chrono::steady_clock::now();
        swept::SweepMove(cutter, p0, p1, {360, 0}, sink);
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(spent.count() / static_cast<double>(sink.count));
    }
}
// Fixed counts: the manual time is a vertex's or a section's, far less than an iteration's.
BENCHMARK(BM_CurveSection)->UseManualTime()->Unit(benchmark::kNanosecond)->Iterations(4000);
BENCHMARK(BM_SweepVertex)->UseManualTime()->Unit(benchmark::kNanosecond)->Iterations(200);

// One scallop answer, and one stepover answer, each from the cutter and the passes alone (the
// gouging check and the profile's set-up included), against a 360-section curve of the same
// cutter: the README's example, D = 10, r = 2, lead 10 and tilt 5 degrees on a flat surface.
const geometry::Cutter kScallopCutter{3, 2};
void BM_Curve360(benchmark::State& state)
{
    sections::CurveRequest request;
    request.cutter.R = kScallopCutter.R;
    request.cutter.r = kScallopCutter.r;
    request.from = 0;
    request.to = 359;
    request.step = 1;
    for (auto _ : state) benchmark::DoNotOptimize(sections::ComputeCurve(request).sections.size());
}
void BM_ScallopQuery(benchmark::State& state)
{
    for (auto _ : state) {
        const machining::ScallopSolver solver(kScallopCutter, {10, 5}, {});
        benchmark::DoNotOptimize(solver.forStepover(OpaqueNumber(4.0)).scallop.height);
    }
}
// The same answer as `scallop --format json` gives it, in the process: its options read, the
// answer, and the JSON text; the web page's scallop answer does this work.
void BM_ScallopAnswer(benchmark::State& state)
{
    const std::vector<std::string> args{"--major-radius", "3",  "--minor-radius", "2",
                                        "--lead",         "10", "--tilt",         "5",
                                        "--stepover",     "4"};
    for (auto _ : state) {
        calculator::ScallopOptions scallop;
        calculator::OptionReader options("scallop", "");
        scallop.addTo(options);
        std::ostringstream help;
        options.read(args, help);
        machining::Passes passes;
        const machining::ScallopAnswer answer = scallop.answer(passes);
        benchmark::DoNotOptimize(
            calculator::ScallopJson(answer.scallop, passes, scallop.pass.fluteLength()).size());
    }
}
void BM_StepoverQuery(benchmark::State& state)
{
    for (auto _ : state) {
        const machining::ScallopSolver solver(kScallopCutter, {10, 5}, {});
        benchmark::DoNotOptimize(solver.forHeight(OpaqueNumber(0.15)).scallop.stepover);
    }
}
BENCHMARK(BM_Curve360)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScallopQuery)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScallopAnswer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepoverQuery)->Unit(benchmark::kMicrosecond);

// Random tool geometries and the height at a random angle, with the quartic in sin theta that
// the quartic command builds for them: the same set on which quartic_compare scores the solvers.
struct Geometry {
    solvers::Cutter cutter;
    double height;
    std::array<double, 5> quartic;  // highest power first
};

const std::vector<Geometry>& ToolGeometries()
{
    static const std::vector<Geometry> set = [] {
        std::mt19937_64 rng(20261222);
        std::uniform_real_distribution<double> u(0, 1);
        std::vector<Geometry> out;
        for (int i = 0; i < 2000; ++i) {
            const double R = 0.5 + 20 * u(rng), r = 0.2 + R * u(rng);
            const double Vx = (u(rng) < 0.5 ? -1 : 1) * (0.5 + 200 * u(rng)), Vz = 0.1 + 5 * u(rng);
            const double s = std::sin((1 + 88 * u(rng)) * bare::kDegToRad);
            const double y = R * s + r * Vz * s / std::sqrt(Vz * Vz + Vx * Vx * (1 - s * s));
            const double VV = Vz * Vz + Vx * Vx;
            out.push_back(
                {{R, r, Vx, 0, Vz},
                 y,
                 {-Vx * Vx * R * R, 2 * y * R * Vx * Vx,
                  -y * y * Vx * Vx + R * R * VV - r * r * Vz * Vz, -2 * y * R * VV, y * y * VV}});
        }
        return out;
    }();
    return set;
}

// Time per quartic (or per query) over the whole set.
template <class Solve>
void OverToolGeometries(benchmark::State& state, Solve solve)
{
    const auto& set = ToolGeometries();
    for (auto _ : state)
        for (const Geometry& g : set) benchmark::DoNotOptimize(solve(g));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(set.size()));
}

void BM_RealRoots(benchmark::State& state)
{
    OverToolGeometries(state,
                       [](const Geometry& g) { return polynomial::RealRoots(g.quartic).count; });
}
void BM_BoostQuarticRoots(benchmark::State& state)
{
    OverToolGeometries(state, [](const Geometry& g) {
        const auto& q = g.quartic;
        return boost::math::tools::quartic_roots(q[0], q[1], q[2], q[3], q[4])[0];
    });
}
void BM_Angles(benchmark::State& state)
{
    OverToolGeometries(state, [](const Geometry& g) {
        return solvers::EveryAngle(g.cutter, g.height).angles.size();
    });
}
BENCHMARK(BM_RealRoots);
BENCHMARK(BM_BoostQuarticRoots);
BENCHMARK(BM_Angles);

// Measured side by side: each pair runs back to back so that both see the same machine.
#define PAIR(name)        \
    BENCHMARK(BM_##name); \
    BENCHMARK(BM_Bare_##name)

PAIR(SilhouettePoint);
PAIR(SilhouetteHeight);
PAIR(SolveBisection);
PAIR(SolveTangent);
PAIR(SolveNewton2);
PAIR(SolveQuartic);
PAIR(Command1);
PAIR(Command2);
PAIR(Resolution);
PAIR(Command3);
PAIR(Command4);

}  // namespace

BENCHMARK_MAIN();
