// Polynomials of degree up to eight from arbitrary bytes: raw doubles (every exponent, and
// numbers that are not finite), small integers (exact multiple roots), or products of quadratics
// with small dyadic coefficients (pairs about to meet or to leave the axis). Invariants: only
// non-finite, all-zero or over-long coefficients are refused; the roots are numbers (infinities
// stand for roots beyond the largest double), ascending and no more than the degree; a quartic's
// fast way counts what the general isolation counts.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "invariants.h"
#include "math/polynomial/real_roots.h"

namespace {

std::vector<double> Coefficients(const std::uint8_t* data, std::size_t size)
{
    std::vector<double> c;
    const int mode = data[0] % 3;
    ++data, --size;
    if (mode == 0) {
        for (; size >= 8 && c.size() < 10; data += 8, size -= 8) {
            double v;
            std::memcpy(&v, data, 8);
            c.push_back(v);
        }
    } else if (mode == 1) {
        for (; size > 0 && c.size() < 10; ++data, --size)
            c.push_back(static_cast<std::int8_t>(*data));
    } else {
        // (x^2 + b x + c) factors, b and c in 1/2^k steps: exact products up to degree eight.
        c = {1};
        for (; size >= 3 && c.size() < 9; data += 3, size -= 3) {
            const double scale = std::ldexp(1.0, -(data[2] % 24));
            const double b = static_cast<std::int8_t>(data[0]) * scale;
            const double q = static_cast<std::int8_t>(data[1]) * scale * scale;
            std::vector<double> next(c.size() + 2, 0.0);
            for (std::size_t i = 0; i < c.size(); ++i) {
                next[i] += c[i];
                next[i + 1] += b * c[i];
                next[i + 2] += q * c[i];
            }
            c = next;
        }
    }
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::vector<double> c = Coefficients(data, size);
    bool finite = true, nonzero = false;
    for (double v : c) finite &= std::isfinite(v), nonzero |= v != 0;
    std::size_t first = 0;
    while (first < c.size() && c[first] == 0) ++first;
    const std::size_t degree = nonzero ? c.size() - 1 - first : 0;

    polynomial::RootList roots;
    try {
        roots = polynomial::RealRoots(c);
    } catch (const std::invalid_argument&) {
        Check(!finite || !nonzero || degree > polynomial::kMaxDegree,
              "only non-finite, all-zero or over-long coefficients are refused");
        return 0;
    }
    Check(finite && nonzero && degree <= polynomial::kMaxDegree, "bad coefficients are refused");
    Check(roots.count <= degree, "no more roots than the degree");
    for (std::size_t i = 0; i < roots.count; ++i) {
        Check(!std::isnan(roots.x[i]), "roots are numbers");
        Check(i == 0 || roots.x[i - 1] <= roots.x[i], "roots ascend");
    }
    if (degree == 4)
        Check(polynomial::detail::RealRootsByIsolation(c).count == roots.count,
              "a quartic's fast way counts what the isolation counts");
    return 0;
}
