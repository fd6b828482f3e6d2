// Every real root of a polynomial of degree up to eight. The coefficients are first scaled
// (polynomial_scaling), so that every root lies in (-1, 1); a polynomial whose roots fall into
// groups too far apart for one scale is solved group by group, on its own parts. A quartic then
// goes the fast way (fast_quartic), with a proof of its count, and whatever that proof cannot
// settle, or any other degree, goes by isolation between the critical points (root_isolation).
#include "math/polynomial/real_roots.h"

#include <algorithm>
#include <cstddef>

#include "math/polynomial/fast_quartic.h"
#include "math/polynomial/polynomial_scaling.h"
#include "math/polynomial/powers_of_two.h"
#include "math/polynomial/root_isolation.h"

namespace polynomial {
namespace {

using detail::Distinct;
using detail::Prepared;

// Every real root, by the fast way for quartics (fast) or by the isolation alone.
RootList Solve(std::span<const double> coefficients, bool fast)
{
    const Prepared p = detail::Prepare(coefficients);
    RootList out;
    if (p.split > 0) {
        // The small roots are those of c[k] x^k + ... + c[0], the large ones those of
        // c[n] x^(n - k) + ... + c[k]; the roots at 0 are apart from both.
        const std::size_t k = static_cast<std::size_t>(p.split);
        const RootList small = Solve(coefficients.subspan(p.last - k, k + 1), fast);
        const RootList large = Solve(coefficients.subspan(p.first, p.last - k - p.first + 1), fast);
        for (int i = 0; i < p.zeros; ++i) out.x[out.count++] = 0.0;
        for (double x : small) out.x[out.count++] = x;
        for (double x : large) out.x[out.count++] = x;
        std::sort(out.x.begin(), out.x.begin() + static_cast<std::ptrdiff_t>(out.count));
        return out;
    }
    Distinct found;
    if (!p.constant && !(fast && p.q.n == 4 && detail::CertifiedQuartic(p.q, found)))
        detail::Isolate(p.q, found, nullptr, true);
    detail::Expand(p, found, out);
    return out;
}

}  // namespace

RootList RealRoots(std::span<const double> coefficients) { return Solve(coefficients, true); }

RootList detail::RealRootsByIsolation(std::span<const double> coefficients)
{
    return Solve(coefficients, false);
}

std::vector<double> RealRootVector(std::span<const double> coefficients)
{
    const RootList roots = RealRoots(coefficients);
    return {roots.begin(), roots.end()};
}

RootsAndCriticalPoints RealRootsWithCriticalPoints(std::span<const double> coefficients)
{
    RootsAndCriticalPoints result;
    const Prepared p = detail::Prepare(coefficients);
    Distinct found, critical;
    if (!p.constant) detail::Isolate(p.q, found, &critical, true);
    detail::Expand(p, found, result.roots);
    // The critical points of the polynomial with its roots at 0 taken out: those are the ones a
    // caller looking for what squaring hid needs, and the roots at 0 are exact anyway.
    for (int i = 0; i < critical.count; ++i)
        result.critical.x[result.critical.count++] = TimesPowerOfTwo(critical.x[i], p.scale);
    return result;
}

}  // namespace polynomial
