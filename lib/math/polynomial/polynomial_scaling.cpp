// The scaling that every search starts from: leading zeros dropped, roots at 0 taken out, and the
// variable and the coefficients scaled by powers of two (exact, so the roots of the scaled
// polynomial are those of the given one), from Fujiwara's bound on the roots read off the
// coefficients' exponents alone, so that every root lies in (-1, 1) and no evaluation
// overflows. Where the roots fall into groups too far apart for one scale, the Newton polygon of
// the exponents says where to part the polynomial.

#include "math/polynomial/polynomial_scaling.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "math/polynomial/powers_of_two.h"

namespace polynomial::detail {
namespace {

// The power at which the Newton polygon of the exponents e (points (i, e[i]) where c[i] != 0)
// bends by more than kSplitBits, or 0. Its edges give the roots' sizes: an edge of slope m from
// i to j stands for j - i roots near 2^-m. Where two neighbouring edges differ by that much, the
// groups lie so far apart that each is the roots of its own part of the polynomial to far below
// an ulp, and one scale for both would push the small ones below the double range.
constexpr int kSplitBits = 80;

int SplitPower(const Poly& q, const std::array<int, kMaxDegree + 1>& e)
{
    std::array<int, kMaxDegree + 1> hull;  // the upper hull's vertices, ascending
    int size = 0;
    for (int i = 0; i <= q.n; ++i) {
        if (q.c[i] == 0) continue;
        // Drop the last vertex while it lies on or below the line from the one before it to i.
        while (size >= 2) {
            const int a = hull[size - 2], b = hull[size - 1];
            if (static_cast<long>(e[b] - e[a]) * (i - a) > static_cast<long>(e[i] - e[a]) * (b - a))
                break;
            --size;
        }
        hull[size++] = i;
    }
    int best = 0;
    double widest = kSplitBits;
    for (int j = 1; j + 1 < size; ++j) {
        const int a = hull[j - 1], b = hull[j], c = hull[j + 1];
        const double bend = double(e[b] - e[a]) / (b - a) - double(e[c] - e[b]) / (c - b);
        if (bend > widest) widest = bend, best = b;
    }
    return best;
}

}  // namespace

// Leading zeros dropped, roots at 0 taken out, and both the variable and the coefficients scaled
// by powers of two (exact), so that every root lies in (-1, 1) and no evaluation can overflow.
Prepared Prepare(std::span<const double> coefficients)
{
    for (double v : coefficients)
        if (!std::isfinite(v)) throw std::invalid_argument("coefficients must be finite numbers");
    std::size_t first = 0;
    while (first < coefficients.size() && coefficients[first] == 0) ++first;
    if (first == coefficients.size())
        throw std::invalid_argument("all coefficients are zero: every number is a root");
    const std::size_t degree = coefficients.size() - 1 - first;
    if (degree > kMaxDegree) throw std::invalid_argument("the degree is above 8");

    Prepared p;
    std::size_t last = coefficients.size() - 1;
    while (coefficients[last] == 0) {
        --last;
        ++p.zeros;
    }
    p.q.n = static_cast<int>(last - first);
    p.first = first, p.last = last;
    for (int i = 0; i <= p.q.n; ++i) p.q.c[i] = coefficients[last - static_cast<std::size_t>(i)];
    if (p.q.n == 0) {
        p.constant = true;
        return p;
    }

    // Fujiwara's bound from the exponents alone: every root is below 2^scale in magnitude.
    // (The quotients by i as products with 1/i, which may round a whole quotient up by a hair and
    // so its ceiling by one: the bound is then one power of two looser, and no division is paid.)
    constexpr std::array<double, kMaxDegree + 1> inverse = {0,   1,       0.5,     1.0 / 3, 0.25,
                                                            0.2, 1.0 / 6, 1.0 / 7, 0.125};
    std::array<int, kMaxDegree + 1> e;  // set where the coefficient is not 0
    int lowest = std::numeric_limits<int>::max(), highest = std::numeric_limits<int>::min();
    for (int i = 0; i <= p.q.n; ++i)
        if (p.q.c[i] != 0) {
            e[i] = BinaryExponent(p.q.c[i]);
            lowest = std::min(lowest, e[i]), highest = std::max(highest, e[i]);
        }
    const int n = p.q.n;
    // Slopes lie within the exponents' range D, so the polygon bends by at most 2D.
    if (n >= 2 && 2 * (highest - lowest) > kSplitBits) p.split = SplitPower(p.q, e);
    double worst = -std::numeric_limits<double>::infinity();  // c[0] != 0 sets it
    for (int i = 1; i <= n; ++i)
        if (p.q.c[n - i] != 0)
            worst = std::max(worst, (e[n - i] - e[n] + 1) * inverse[static_cast<std::size_t>(i)]);
    int ceiling = static_cast<int>(worst);
    ceiling += ceiling < worst;  // no branch: it would be mispredicted half the time
    p.scale = ceiling + 1;
    int top = std::numeric_limits<int>::min();
    for (int i = 0; i <= n; ++i)
        if (p.q.c[i] != 0) top = std::max(top, e[i] + p.scale * i);
    for (int i = 0; i <= n; ++i) p.q.c[i] = TimesPowerOfTwo(p.q.c[i], p.scale * i - top);
    return p;
}

void Expand(const Prepared& p, const Distinct& found, RootList& out)
{
    bool zerosPlaced = p.zeros == 0;
    const auto placeZeros = [&] {
        for (int k = 0; k < p.zeros; ++k) out.x[out.count++] = 0.0;
        zerosPlaced = true;
    };
    for (int i = 0; i < found.count; ++i) {
        const double x = TimesPowerOfTwo(found.x[i], p.scale);
        if (!zerosPlaced && x >= 0) placeZeros();
        for (int k = 0; k < found.m[i]; ++k) out.x[out.count++] = x;
    }
    if (!zerosPlaced) placeZeros();
}

}  // namespace polynomial::detail
