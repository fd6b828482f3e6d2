#include "math/silhouette/every_angle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "math/polynomial/bracketed_newton.h"
#include "math/polynomial/real_roots.h"

namespace solvers {

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();
constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kDegreesPerRadian = 180 / std::numbers::pi;

using roots::Sign;

// Y depends on V's direction only: scaled by a power of two (exactly) so that its largest
// component lies in [0.5, 1), its squares neither overflow nor underflow.
Cutter Normalised(const Cutter& c)
{
    const double largest = std::max({std::fabs(c.Vx), std::fabs(c.Vy), std::fabs(c.Vz)});
    int e = 0;
    std::frexp(largest, &e);
    Cutter n = c;
    n.Vx = std::ldexp(c.Vx, -e), n.Vy = std::ldexp(c.Vy, -e), n.Vz = std::ldexp(c.Vz, -e);
    return n;
}

// A few values held in place: a query takes microseconds, and the heap would be a good part
// of them. The counts are bounded by the polynomials' degrees.
template <class T, std::size_t N>
class Bounded {
public:
    void push_back(const T& v) { items_[count_++] = v; }
    void pop_back() { --count_; }
    void resize(std::size_t n) { count_ = n; }
    T* begin() { return items_.data(); }
    T* end() { return items_.data() + count_; }
    const T* begin() const { return items_.data(); }
    const T* end() const { return items_.data() + count_; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    T& operator[](std::size_t i) { return items_[i]; }
    T& front() { return items_[0]; }
    T& back() { return items_[count_ - 1]; }

private:
    std::array<T, N> items_;  // left uninitialised: only the first count_ are ever read
    std::size_t count_ = 0;
};

struct Value {
    double f, df;  // Y(theta) - height and its derivative
};

struct Curved : Value {
    double d2f;  // and its second derivative
};

// u = Vz / sqrt(N), N = Vz^2 + W^2, and its derivatives in theta, given W and W' (W'' = -W).
// Where N would underflow (a tiny Vz beside a feed far from the axis), in ratios that cannot,
// so that u stays defined wherever |n| is not 0.
struct Quotient {
    double u, du, d2u;
};

Quotient QuotientOf(double Vz, double W, double dW)
{
    const double N = Vz * Vz + W * W;
    if (N >= std::numeric_limits<double>::min()) {
        const double root = std::sqrt(N);
        return {Vz / root, -Vz * W * dW / (N * root),
                -Vz * ((dW * dW - W * W) / (N * root) - 3 * W * W * dW * dW / (N * N * root))};
    }
    const double root = std::hypot(Vz, W);
    const double u = Vz / root, w = W / root, dw = dW / root;
    return {u, -u * w * dw, -u * ((dw * dw - w * w) - 3 * w * w * dw * dw)};
}

// Y = sin (R + r u), with W = Vx cos + Vy sin.
Curved EvaluateCurved(const Cutter& k, double y, double theta)
{
    const double s = std::sin(theta), c = std::cos(theta);
    const double W = k.Vx * c + k.Vy * s;
    const double dW = -k.Vx * s + k.Vy * c;
    const Quotient q = QuotientOf(k.Vz, W, dW);
    const double radius = k.R + k.r * q.u;
    return {{s * radius - y, c * radius + s * k.r * q.du},
            -s * radius + 2 * c * k.r * q.du + s * k.r * q.d2u};
}

Value Evaluate(const Cutter& k, double y, double theta)
{
    const Curved v = EvaluateCurved(k, y, theta);
    return {v.f, v.df};
}

double Wrap(double theta)
{
    theta = std::fmod(theta, kTwoPi);
    if (theta < 0) theta += kTwoPi;
    return theta + 0.0;  // no negative zero
}

// The root of g in (lo, hi), where g(lo) has the sign sLo and g(hi) the other, by Newton's method
// kept inside the bracket. Stops once g is lost in its own rounding (noise).
template <class G>
double SolveBracketed(const G& g, double lo, double hi, int sLo, double x, double noise)
{
    roots::Bracket bracket{lo, hi, sLo};
    const auto sample = [&](double at) {
        const Value v = g(at);
        return roots::NewtonSample{v.f, v.df, std::fabs(v.f) <= noise, v.df != 0};
    };
    return roots::NewtonInBracket(sample, bracket, roots::Within(bracket, x), 2 * kEps);
}

// An angle where Y may equal the height; Finish polishes it and sets the rest. Lists of them are
// held in place and only their first entries read, so nothing is set on construction.
struct Found {
    Found() = default;
    explicit Found(double angle, bool onY = false) : theta(angle), solvedOnY(onY) {}
    double theta;
    bool solvedOnY;  // found by a search on Y itself, in a bracket: not polished again
    Curved at;       // Y - y, its slope and curvature at theta, once Finish has set them
};
using FoundList = Bounded<Found, 64>;

// Sorted, one entry per root: angles closer than their own error bound are one root. Marks the
// tangent ones, where Y' vanishes within what rounding lets one tell. Every entry holds a finite
// angle where Y is a number: the searches take them only from inside the domain (Vz = 0 goes to
// SineRoots, a quotient that would underflow is formed by its ratios), and a polishing step that
// is not a number is not taken.
EveryAngleResult Finish(FoundList& found, const Cutter& k, double y, double M)
{
    // Each root polished on Y itself, then put on the circle, [0, 2 pi): a root found in
    // sin theta or tan(theta / 2) is only as good as that variable's own rounding, which near 90
    // degrees is far from theta's.
    const double noise = 2 * kEps * M;
    for (Found& f : found) {
        double evaluated = std::numeric_limits<double>::quiet_NaN();
        for (int it = 0; it < (f.solvedOnY ? 0 : 4); ++it) {
            f.at = EvaluateCurved(k, y, f.theta);
            evaluated = f.theta;
            if (std::fabs(f.at.f) <= noise || f.at.df == 0) break;
            const double step = f.at.f / f.at.df;
            if (!(std::fabs(step) <= 1e-6)) break;  // also a step that is not a number
            f.theta -= step;
        }
        f.theta = Wrap(f.theta);
        // The slope and curvature where the root now stands: most often where it was last
        // evaluated.
        if (f.theta != evaluated) f.at = EvaluateCurved(k, y, f.theta);
    }

    // One root for each group of angles within their error bound of each other, around the
    // circle: neighbours in order, and the last with the first across 0. How far a root may lie
    // follows from its slope and curvature: a few ulps, and the condition of the problem there.
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.theta < b.theta; });
    struct Root {
        Found found;
        double reach;
    };
    const auto rootAt = [&](const Found& f) {
        const double d1 = f.at.df, d2 = f.at.d2f;
        double r = std::numeric_limits<double>::infinity();
        if (d1 != 0) r = 8 * kEps * M / std::fabs(d1);
        if (d2 != 0) r = std::min(r, 2 * std::sqrt(16 * kEps * M / std::fabs(d2)));
        return Root{f, 8 * kEps * std::max(f.theta, 1.0) + (std::isfinite(r) ? r : 0.0)};
    };
    // Of two angles that are one root, the one where Y is nearer the height.
    const auto nearer = [](const Root& a, const Root& b) {
        return std::fabs(b.found.at.f) < std::fabs(a.found.at.f) ? b : a;
    };
    Bounded<Root, 64> kept;
    for (const Found& f : found) {
        const Root root = rootAt(f);
        if (!kept.empty() &&
            root.found.theta - kept.back().found.theta <= std::max(root.reach, kept.back().reach)) {
            kept.back() = nearer(kept.back(), root);
            continue;
        }
        kept.push_back(root);
    }
    if (kept.size() > 1 && kept.front().found.theta + kTwoPi - kept.back().found.theta <=
                               std::max(kept.front().reach, kept.back().reach)) {
        kept.front() = nearer(kept.front(), kept.back());
        kept.pop_back();
    }

    // The answers, ascending. The degrees of an angle just below 2 pi may round to 360, which is
    // 0: only the last can, and it goes first.
    EveryAngleResult result;
    result.angles.reserve(kept.size());
    for (const Root& root : kept) {
        const double slope = root.found.at.df, curvature = root.found.at.d2f;
        const bool tangent = slope == 0 || slope * slope <= 16 * kEps * M * std::fabs(curvature);
        result.angles.push_back({root.found.theta, root.found.theta * kDegreesPerRadian, tangent});
    }
    if (!result.angles.empty() && result.angles.back().degrees >= 360) {
        result.angles.back().radians = result.angles.back().degrees = 0;
        std::rotate(result.angles.begin(), result.angles.end() - 1, result.angles.end());
    }
    return result;
}

// A sin theta = y, for Vz = 0 (A = R) or V along the axis (A = R + r sign Vz). With Vz = 0 the
// angles where Vx cos theta + Vy sin theta = 0 are outside the domain.
EveryAngleResult SineRoots(double A, const Cutter& k, double y, double M, bool excludeEdge)
{
    FoundList found;
    if (A != 0) {
        const double q = y / A;
        if (std::fabs(q) <= 1) {
            const double first = std::asin(q);
            found.push_back(Found(first));
            if (std::fabs(q) < 1) found.push_back(Found(kPi - first));
        }
    }
    if (excludeEdge) {
        const double size = std::fabs(k.Vx) + std::fabs(k.Vy);
        found.resize(static_cast<std::size_t>(
            std::remove_if(found.begin(), found.end(),
                           [&](const Found& f) {
                               return std::fabs(k.Vx * std::cos(f.theta) +
                                                k.Vy * std::sin(f.theta)) <= 16 * kEps * size;
                           }) -
            found.begin()));
    }
    // Y is A sin theta in both cases; as such it has no quotient that is 0/0 at the domain's edge.
    const Cutter plain{A, 0, 0, 0, 1};
    return Finish(found, plain, y, M);
}

// Vy = 0: Y is sin theta times a function of sin^2 theta, so it is solved in s = sin theta,
//   G(s) = s (R + r Vz / sqrt(Vz^2 + Vx^2 (1 - s^2))) - y,
// on [-1, 1], where G' has at most the two zeros +-s* in closed form; between them G is
// monotonic. Each root s gives theta = asin s and pi - asin s.
EveryAngleResult SineSquaredRoots(const Cutter& k, double y, double M)
{
    const double VV = k.Vz * k.Vz + k.Vx * k.Vx;
    const auto G = [&](double s) {
        const double Q = k.Vz * k.Vz + k.Vx * k.Vx * ((1 - s) * (1 + s));
        if (Q >= std::numeric_limits<double>::min()) {
            const double root = std::sqrt(Q);
            return Value{s * (k.R + k.r * k.Vz / root) - y, k.R + k.r * k.Vz * VV / (Q * root)};
        }
        // Vz^2 underflows beside Vx^2: the quotient by its ratio (see QuotientOf).
        const double root = std::hypot(k.Vz, k.Vx * std::sqrt((1 - s) * (1 + s)));
        const double u = k.Vz / root;
        return Value{s * (k.R + k.r * u) - y, k.R + k.r * u * (VV / root) / root};
    };
    Bounded<double, 4> at;
    at.push_back(-1.0);
    if (k.R != 0) {
        const double K = -k.r * k.Vz * VV / k.R;
        if (K > 0) {
            const double Qs = std::pow(K, 2.0 / 3.0);
            const double s2 = 1 - (Qs - k.Vz * k.Vz) / (k.Vx * k.Vx);
            if (s2 > 0 && s2 < 1) {
                const double s = std::sqrt(s2);
                at.push_back(-s);
                at.push_back(s);
            } else if (s2 == 0) {
                at.push_back(0);
            }
        }
    }
    at.push_back(1.0);

    const double noise = 2 * kEps * M;
    Bounded<double, 8> sines;
    std::array<int, 4> sign{};
    std::array<double, 4> value{};
    // At s = +-1, G is +-(R + r sign Vz) - y: no square root, and no rounding in the quotient.
    const double ends = k.R + (k.Vz > 0 ? k.r : -k.r);
    for (std::size_t i = 0; i < at.size(); ++i) {
        value[i] = std::fabs(at[i]) == 1 ? at[i] * ends - y : G(at[i]).f;
        sign[i] = std::fabs(value[i]) <= noise ? 0 : Sign(value[i]);
        if (sign[i] == 0) sines.push_back(at[i]);
    }
    for (std::size_t i = 1; i < at.size(); ++i) {
        if (sign[i - 1] * sign[i] >= 0) continue;
        const double lo = at[i - 1], hi = at[i];
        const double start = lo - value[i - 1] * (hi - lo) / (value[i] - value[i - 1]);
        sines.push_back(SolveBracketed(G, lo, hi, sign[i - 1], start, noise));
    }
    FoundList found;
    for (double s : sines) {
        const double first = std::asin(std::clamp(s, -1.0, 1.0));
        found.push_back(Found(first));
        if (std::fabs(s) < 1) found.push_back(Found(kPi - first));
    }
    return Finish(found, k, y, M);
}

// Ascending coefficients.
template <std::size_t A, std::size_t B>
std::array<double, A + B - 1> Multiply(const std::array<double, A>& a,
                                       const std::array<double, B>& b)
{
    std::array<double, A + B - 1> p{};
    for (std::size_t i = 0; i < A; ++i)
        for (std::size_t j = 0; j < B; ++j) p[i + j] += a[i] * b[j];
    return p;
}

// The general feed: squared, in t = tan(theta / 2), the equation has degree eight,
//   (y (1 + t^2) - 2 R t)^2 (Vz^2 (1 + t^2)^2 + (Vx (1 - t^2) + 2 Vy t)^2)
//     = 4 r^2 Vz^2 t^2 (1 + t^2)^2.
// Its real roots and critical points, and theta = pi (t infinite), cut the circle into arcs; the
// roots of Y - y are found where it changes sign between neighbours, solved on Y itself. A pair
// of roots that squaring left complex still shows as a change of sign at the critical point
// between them.
EveryAngleResult GeneralRoots(const Cutter& k, double y, double M)
{
    const std::array<double, 3> L{y, -2 * k.R, y};
    const std::array<double, 3> onePlus{1, 0, 1};
    const std::array<double, 3> Wt{k.Vx, 2 * k.Vy, -k.Vx};
    const auto S2 = Multiply(onePlus, onePlus);
    const auto W2 = Multiply(Wt, Wt);
    std::array<double, 5> A{};
    for (std::size_t i = 0; i < 5; ++i) A[i] = k.Vz * k.Vz * S2[i] + W2[i];
    const auto LA = Multiply(Multiply(L, L), A);
    const double rr = 4 * k.r * k.r * k.Vz * k.Vz;
    std::array<double, 9> P = LA;
    for (std::size_t i = 0; i < 5; ++i) P[i + 2] -= rr * S2[i];
    std::array<double, 9> highestFirst{};
    std::reverse_copy(P.begin(), P.end(), highestFirst.begin());

    Bounded<double, 24> samples;
    samples.push_back(kPi);
    try {
        const auto rc = polynomial::RealRootsWithCriticalPoints(highestFirst);
        for (double t : rc.roots) samples.push_back(Wrap(2 * std::atan(t)));
        for (double t : rc.critical) samples.push_back(Wrap(2 * std::atan(t)));
    } catch (const std::invalid_argument&) {
        // Every coefficient underflowed to zero (r Vz tiny beside y = R = 0): no polynomial to
        // guide the search, so the arcs are cut at the quarter turns.
        samples.push_back(kPi / 2);
        samples.push_back(3 * kPi / 2);
    }
    std::sort(samples.begin(), samples.end());
    samples.resize(
        static_cast<std::size_t>(std::unique(samples.begin(), samples.end()) - samples.begin()));

    const double noise = 2 * kEps * M;
    const auto g = [&](double theta) { return Evaluate(k, y, theta); };
    // Each sample nudged onto Y by a few Newton steps that stay close: the polynomial's roots are
    // only as good as its rounded coefficients.
    for (double& theta : samples) {
        for (int it = 0; it < 3; ++it) {
            const Value v = g(theta);
            if (std::fabs(v.f) <= noise || v.df == 0) break;
            const double step = v.f / v.df;
            if (!(std::fabs(step) <= 1e-6)) break;  // also a step that is not a number
            theta -= step;
        }
    }
    const std::size_t n = samples.size();
    std::array<double, 24> value{}, clear{};
    std::array<int, 24> sign{}, slope{};
    FoundList found;
    for (std::size_t i = 0; i < n; ++i) {
        value[i] = g(samples[i]).f;
        sign[i] = std::fabs(value[i]) <= noise ? 0 : Sign(value[i]);
        if (sign[i] != 0) continue;
        found.push_back(Found(samples[i]));
        // A sample on a root tells by its slope which side of the height the arcs beside it start
        // on, beyond the root's own reach, unless the slope is lost in rounding (a tangency).
        // Without that, a steep root whose own sample fell just across it, in the arc beside an
        // exact root (0 and 180 degrees at height 0), showed no change of sign at all.
        const Curved at = EvaluateCurved(k, y, samples[i]);
        if (at.df * at.df > 16 * kEps * M * std::fabs(at.d2f)) {
            slope[i] = Sign(at.df);
            clear[i] = 8 * kEps * (M / std::fabs(at.df) + std::max(std::fabs(samples[i]), 1.0));
        }
    }
    // Where Vx cos + Vy sin = 0, u reaches +-1. With Vz small beside the feed, Y swings there
    // within a window too narrow for the polynomial, whose Vz^2 terms are lost in its rounding:
    // two crossings in it show as no change of sign between the samples about it, but as one
    // against the value at its middle.
    const double feed = std::atan2(k.Vy, k.Vx);
    const std::array<double, 2> across{Wrap(feed + kPi / 2), Wrap(feed - kPi / 2)};
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        const double lo = samples[i], hi = j == 0 ? samples[j] + kTwoPi : samples[j];
        const int left = sign[i] != 0 ? sign[i] : hi - lo > clear[i] ? slope[i] : 0;
        const int right = sign[j] != 0 ? sign[j] : hi - lo > clear[j] ? -slope[j] : 0;
        if (left != 0 && left == right) {
            for (double middle : across) {
                if (middle < lo) middle += kTwoPi;
                if (!(middle > lo && middle < hi)) continue;
                const double f = g(middle).f;
                if (std::fabs(f) <= noise || Sign(f) == left) continue;
                // Not polished again: beside a window narrower than their own reach, Newton's
                // steps would leave it.
                found.push_back(Found(SolveBracketed(g, lo, middle, left, middle, noise), true));
                found.push_back(Found(SolveBracketed(g, middle, hi, -left, middle, noise), true));
            }
        }
        if (left * right >= 0) continue;
        // Regula falsi between two signed ends; beside an end on a root, whose value is noise, the
        // middle (a start within that root's reach would settle on it).
        const double start = sign[i] == 0 || sign[j] == 0
                                 ? lo + (hi - lo) / 2
                                 : lo - value[i] * (hi - lo) / (value[j] - value[i]);
        const double theta = SolveBracketed(g, lo, hi, left, start, noise);
        found.push_back(Found(theta));
    }
    return Finish(found, k, y, M);
}

}  // namespace

double SilhouetteY(const Cutter& cutter, double theta)
{
    return Evaluate(Normalised(cutter), 0, theta).f;
}

EveryAngleResult EveryAngle(const Cutter& cutter, double y)
{
    for (double v : {cutter.R, cutter.r, cutter.Vx, cutter.Vy, cutter.Vz, y})
        if (!std::isfinite(v)) throw std::invalid_argument("every number must be finite");
    if (cutter.Vx == 0 && cutter.Vy == 0 && cutter.Vz == 0)
        throw std::invalid_argument("the displacement V must not be 0,0,0");
    const Cutter k = Normalised(cutter);
    const double M = std::fabs(k.R) + std::fabs(k.r) + std::fabs(y);
    const double axial = k.Vz > 0 ? k.r : -k.r;  // r sign(Vz)
    const bool alongAxis = k.Vx == 0 && k.Vy == 0;
    if (y == 0 && ((k.R == 0 && (k.r == 0 || k.Vz == 0)) || (alongAxis && k.R == -axial))) {
        EveryAngleResult all;
        all.everyAngle = true;
        return all;
    }
    if (k.Vz == 0) return SineRoots(k.R, k, y, M, true);
    if (alongAxis) return SineRoots(k.R + axial, k, y, M, false);
    if (k.Vy == 0) return SineSquaredRoots(k, y, M);
    return GeneralRoots(k, y, M);
}

}  // namespace solvers
