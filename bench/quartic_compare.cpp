// The calculator's Ferrari solver beside the libraries a user would otherwise reach for, on the
// same quartics: time per solve, the largest error of the real roots in units in the last place
// against __float128-polished references, and the real roots each method missed or invented.
#include <gsl/gsl_poly.h>
#include <quadmath.h>

#include <algorithm>
#include <boost/math/tools/quartic_roots.hpp>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bare_kernels.h"
#include "calculator/recording_fields.h"
#include "calculator/session.h"
#include "math/polynomial/quartic_solver.h"
#include "math/polynomial/real_roots.h"

namespace {

// Coefficients run from the highest power down, and FromRoots and FromGeometry fill the struct by
// position, so the order of the fields must stay as it is.
struct Quartic {
    double a, b, c, d, e;  // a x^4 + b x^3 + c x^2 + d x + e
};

using Roots = std::vector<double>;
using Solver = std::function<Roots(const Quartic&)>;

// The real roots of the double-coefficient polynomial, found by GSL and polished by complex
// Newton steps in __float128; a root whose imaginary part vanishes there is real.
std::vector<__float128> ReferenceRoots(const Quartic& q)
{
    // GSL reads the constant term first, so the struct's order is reversed here. The 5 is the
    // number of coefficients, not the degree, and z receives four roots as pairs of real and
    // imaginary part, hence 8 doubles.
    const double coeffs[5] = {q.e, q.d, q.c, q.b, q.a};
    double z[8];
    gsl_poly_complex_workspace* w = gsl_poly_complex_workspace_alloc(5);
    gsl_poly_complex_solve(coeffs, 5, w, z);
    gsl_poly_complex_workspace_free(w);
    using C = std::complex<__float128>;
    // Highest power first again, for Horner's scheme below. Widening a double to __float128 is
    // exact, so the references are roots of the very coefficients the solvers are given.
    const __float128 k[5] = {q.a, q.b, q.c, q.d, q.e};
    std::vector<__float128> real;
    for (int i = 0; i < 4; ++i) {
        C x(z[2 * i], z[2 * i + 1]);
        for (int it = 0; it < 200; ++it) {
            C p = k[0], dp = 0;
            // Value and derivative in one Horner pass; dp has to be updated first because it needs
            // p from the previous step. For x^4 - 1 at x = 2, p runs 1, 2, 4, 8, 15 and dp runs 0,
            // 1, 4, 12, 32.
            for (int j = 1; j < 5; ++j) {
                dp = dp * x + p;
                p = p * x + k[j];
            }
            // Without this the step would divide by zero and turn the estimate into NaN; the
            // current x is kept instead.
            if (dp == C(0)) break;
            const C step = p / dp;
            x -= step;
            // The step is measured against 1 + |x|, which works for roots near zero as well as
            // large ones. At a multiple root Newton converges slowly, so the 200 rounds bound the
            // loop when this test is not met.
            if (fabsq(step.real()) + fabsq(step.imag()) <=
                __float128(1e-33) * (1 + fabsq(x.real())))
                break;
        }
        // The allowance scales with the root: near 1 it is about 2e-12. Both members of a
        // conjugate pair closer to the axis than that count as real roots.
        if (fabsq(x.imag()) <= __float128(1e-12) * (1 + fabsq(x.real()))) real.push_back(x.real());
    }
    std::sort(real.begin(), real.end());
    return real;
}

void Append(Roots& roots, double x1, double x2)
{
    roots.push_back(x1);
    roots.push_back(x2);
}

// One session for all solves, as in the window; only the messages of the last solve are kept.
calculator::RecordingFields sink;
// Built on sink, so it has to be declared after it: globals of one source file are initialised
// from top to bottom.
calculator::Session session(sink, ".");

// Leaves the roots in session.Roots and the shown messages in sink.events. The events are cleared
// first so that Ours reads those of this solve alone. On false the roots must not be read, since
// nothing here resets entries left by an earlier solve.
bool RunOurs(const Quartic& q)
{
    sink.events.clear();
    arith::Real A = q.a, B = q.b, C = q.c, D = q.d, E = q.e;
    try {
        Module3::SolveQuartic(A, B, C, D, E, session.Roots, session);
    } catch (const arith::ArithmeticFailure&) {
        return false;
    }
    return true;
}

// Timed alone: the solve with its messages, without reading the roots back out of them.
Roots OursTimed(const Quartic& q) { return Roots(RunOurs(q) ? 1 : 0); }

// A failed solve reports no roots, so Compare counts each of its reference roots as missed.
Roots Ours(const Quartic& q)
{
    if (!RunOurs(q)) return {};
    // Which entries were reported follows from the pair boxes shown.
    const auto pair = [&](int i, int j, const char* l1, const char* l2) {
        // The text has to equal the message character for character, so the numbers go through the
        // session's own formatting. The indices into Roots start at 1.
        return l1 + session.Number(session.Roots[i]) + "\n" + l2 + session.Number(session.Roots[j]);
    };
    Roots out;
    for (const auto& e : sink.events) {
        // Roots 3 and 4 may be shown under either pair of labels, so both spellings are tried for
        // them. A message that matches no pair adds nothing.
        if (e.text == pair(1, 2, "x1 = ", "x2 = "))
            Append(out, session.Roots[1], session.Roots[2]);
        else if (e.text == pair(3, 4, "x1 = ", "x2 = ") || e.text == pair(3, 4, "x3 = ", "x4 = "))
            Append(out, session.Roots[3], session.Roots[4]);
    }
    return out;
}

// Returns flags instead of messages to tell which pairs are real, so no text has to be matched and
// the same function can serve for both scoring and timing.
Roots OursArithmeticOnly(const Quartic& q)
{
    bare::Messages shown;
    const bare::QuarticRoots r = bare::Quartic(q.a, q.b, q.c, q.d, q.e, shown);
    Roots out;
    if (r.firstReal) Append(out, r.roots[1], r.roots[2]);
    if (r.secondReal) Append(out, r.roots[3], r.roots[4]);
    return out;
}

Roots RealRoots(const Quartic& q)
{
    const double k[5] = {q.a, q.b, q.c, q.d, q.e};
    const polynomial::RootList r = polynomial::RealRoots(k);
    return Roots(r.begin(), r.end());
}

// Boost returns four slots and puts NaN in those without a real root; they are dropped here, or
// Compare would have to handle NaN.
Roots Boost(const Quartic& q)
{
    Roots out;
    for (double x : boost::math::tools::quartic_roots(q.a, q.b, q.c, q.d, q.e))
        if (!std::isnan(x)) out.push_back(x);
    return out;
}

// The same call and the same allowance for the imaginary part as in ReferenceRoots, but without
// the polishing. A reference root whose GSL estimate strays further from the real axis is dropped
// here and so counts as missed.
Roots Gsl(const Quartic& q)
{
    const double coeffs[5] = {q.e, q.d, q.c, q.b, q.a};
    double z[8];
    gsl_poly_complex_workspace* w = gsl_poly_complex_workspace_alloc(5);
    gsl_poly_complex_solve(coeffs, 5, w, z);
    gsl_poly_complex_workspace_free(w);
    Roots out;
    for (int i = 0; i < 4; ++i)
        if (std::fabs(z[2 * i + 1]) <= 1e-12 * (1 + std::fabs(z[2 * i]))) out.push_back(z[2 * i]);
    return out;
}

// Totals for one method over one set; Compare adds to them quartic by quartic.
struct Score {
    double worstUlps = 0;
    int missed = 0, invented = 0, solved = 0;
    double nsPerSolve = 0;
};

// Matches reported roots to reference roots, nearest first, each used once.
void Compare(const Roots& got, const std::vector<__float128>& ref, Score& s)
{
    std::vector<bool> used(ref.size(), false);
    int matched = 0;
    for (double x : got) {
        int best = -1;
        __float128 bestErr = 0;
        for (std::size_t i = 0; i < ref.size(); ++i) {
            if (used[i]) continue;
            const __float128 err = fabsq(ref[i] - x);
            if (best < 0 || err < bestErr) best = int(i), bestErr = err;
        }
        // best stays -1 when there are no references or each is already taken.
        const double r = best < 0 ? 0 : double(ref[best]);
        // A root this far off is invented and does not use up its nearest reference, which may
        // then be missed too: 1.00001 reported for a lone reference 1 is off by 1e-5, above the
        // limit of 2e-6, and adds one to both counts.
        if (best < 0 || double(bestErr) > 1e-6 * (1 + std::fabs(r))) {
            ++s.invented;
            continue;
        }
        used[best] = true;
        ++matched;
        // The gap from |r| to the next larger double. At r = 1 it is 2^-52, so an error of 2^-51
        // scores 2.
        const double ulp = std::nextafter(std::fabs(r), INFINITY) - std::fabs(r);
        s.worstUlps = std::max(s.worstUlps, double(bestErr) / ulp);
    }
    s.missed += int(ref.size()) - matched;
}

// Expands (x - r1)(x - r2)(x - r3)(x - r4): roots 1, 1, 2, 3 give 1, -7, 17, -17, 6. The sums may
// round, which shifts the exact roots slightly, so the references are computed from the
// coefficients and not taken from the arguments.
Quartic FromRoots(double r1, double r2, double r3, double r4)
{
    return {1, -(r1 + r2 + r3 + r4), r1 * r2 + r1 * r3 + r1 * r4 + r2 * r3 + r2 * r4 + r3 * r4,
            -(r1 * r2 * r3 + r1 * r2 * r4 + r1 * r3 * r4 + r2 * r3 * r4), r1 * r2 * r3 * r4};
}

// The quartic in sin theta that the command builds for a tool geometry and an angle.
Quartic FromGeometry(double R, double r, double Vx, double Vz, double degrees)
{
    const auto pow = arith::PlatformPow;
    const double s = std::sin(degrees * bare::kDegToRad);
    // The radicand equals Vz^2 + Vx^2 cos^2, so Q is above zero for the Vz of at least 0.1 that
    // main draws, and the division below is defined.
    const double Q = std::sqrt((pow(Vz, 2) + pow(Vx, 2)) - pow(Vx, 2) * pow(s, 2));
    const double y = R * s + ((r * Vz) * s) / Q;
    const double VV = pow(Vz, 2) + pow(Vx, 2);
    // Squaring (y - R s) Q = r Vz s and collecting powers of s gives these five coefficients. The
    // sine used above is therefore a root up to rounding, while squaring also lets in roots of the
    // equation with the sign of r turned.
    return {(-pow(Vx, 2)) * pow(R, 2), ((2 * y) * R) * pow(Vx, 2),
            ((-pow(y, 2)) * pow(Vx, 2) + pow(R, 2) * VV) - pow(r, 2) * pow(Vz, 2),
            ((-2 * y) * R) * VV, pow(y, 2) * VV};
}

}  // namespace

int main()
{
    // The fixed seed makes a build draw the same quartics on each run, so its error counts can be
    // compared between runs.
    std::mt19937_64 rng(20261222);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<std::pair<std::string, std::vector<Quartic>>> sets(5);
    sets[0].first = "tool geometries";
    for (int i = 0; i < 2000; ++i) {
        const double R = 0.5 + 20 * u(rng), r = 0.2 + R * u(rng);
        // Vx takes either sign but stays at least 0.5 away from zero, which keeps the leading
        // coefficient from vanishing.
        const double Vx = (u(rng) < 0.5 ? -1 : 1) * (0.5 + 200 * u(rng)), Vz = 0.1 + 5 * u(rng);
        sets[0].second.push_back(FromGeometry(R, r, Vx, Vz, 1 + 88 * u(rng)));
    }
    sets[1].first = "distinct roots";
    for (int i = 0; i < 2000; ++i)
        sets[1].second.push_back(
            FromRoots(-10 + 20 * u(rng), -10 + 20 * u(rng), -10 + 20 * u(rng), -10 + 20 * u(rng)));
    sets[2] = {"clustered 1, 1.001, 1.002, 1.003", {FromRoots(1, 1.001, 1.002, 1.003)}};
    sets[3] = {"double root 1, 1, 2, 3", {FromRoots(1, 1, 2, 3)}};
    sets[4] = {"spread 1, 1e3, 1e6, 1e9", {FromRoots(1, 1e3, 1e6, 1e9)}};

    struct Method {
        const char* name;
        Solver solve, timed;
    };
    const Method solvers[] = {
        {"SolveQuartic (with its messages)", Ours, OursTimed},
        {"the same arithmetic, no messages", OursArithmeticOnly, OursArithmeticOnly},
        {"real_roots", RealRoots, RealRoots},
        {"Boost.Math quartic_roots", Boost, Boost},
        {"GSL gsl_poly_complex_solve", Gsl, Gsl},
    };
    std::printf("%-34s %-34s %10s %12s %7s %8s %8s\n", "set", "method", "ns/solve", "worst ulps",
                "real", "missed", "invented");
    for (const auto& [name, quartics] : sets) {
        std::vector<std::vector<__float128>> refs;
        int realRoots = 0;
        for (const Quartic& q : quartics) {
            // Computed once per set and shared by the methods, outside the timed loop.
            refs.push_back(ReferenceRoots(q));
            realRoots += int(refs.back().size());
        }
        for (const auto& [method, solve, timed] : solvers) {
            Score s;
            for (std::size_t i = 0; i < quartics.size(); ++i)
                Compare(solve(quartics[i]), refs[i], s);
            // Time: enough repetitions for a tenth of a second at least.
            const int reps = std::max<int>(1, int(20000 / quartics.size()));
            // The 2000-quartic sets get 10 repetitions and the single quartics 20000, so each
            // timing covers 20000 solves.
            const auto t0 = std::chrono::steady_clock::now();
            for (int k = 0; k < reps; ++k)
                for (const Quartic& q : quartics) {
                    // The volatile store keeps the optimiser from dropping a solve whose result is
                    // not otherwise used.
                    volatile std::size_t found = timed(q).size();
                    (void)found;
                }
            const double ns =
                std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0)
                    .count() /
                (double(reps) * quartics.size());
            std::printf("%-34s %-34s %10.0f %12.3g %7d %8d %8d\n", name.c_str(), method, ns,
                        s.worstUlps, realRoots, s.missed, s.invented);
        }
    }
    return 0;
}
