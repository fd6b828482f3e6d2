#pragma once

// Newton's method kept inside a bracket, for any function whose evaluation can say how far its
// value and slope are to be trusted: the real-root solver's polynomials, on plain and on
// compensated values, and the every-angle search on Y itself. Every point evaluated narrows the
// bracket by its sign, so a step that would leave it, or a point with no slope to step by, falls
// back to the bracket's midpoint, and the search never returns a point outside it.

#include <cmath>

namespace roots {

// -1, 0 or 1.
inline int Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// A change of sign: f(lo) has the sign signLo, f(hi) the other.
struct Bracket {
    double lo, hi;
    int signLo;
};

inline double Midpoint(const Bracket& b) { return b.lo + (b.hi - b.lo) / 2; }

// x where it lies strictly inside the bracket, else the bracket's midpoint (also for a NaN).
inline double Within(const Bracket& b, double x) { return x > b.lo && x < b.hi ? x : Midpoint(b); }

// What one evaluation tells the search.
struct NewtonSample {
    double value;  // f(x)
    double slope;  // f'(x)
    bool settled;  // the value is lost in its own rounding: x is as near the root as f can tell
    bool sloped;   // the slope is known well enough to step by; without it, bisection
};

// A search that has not settled by then is bisecting a bracket of doubles, which closes in far
// fewer halvings: the cap only bounds a search that could otherwise cycle.
inline constexpr int kMostNewtonSteps = 200;

// The root in the bracket from x, which lies in it (an end included), by Newton's steps while they
// stay strictly inside. Stops where the evaluation has settled (returning x), where a step no
// longer moves x or would land on an end (x), and after a step of at most `relative` |x| (its
// end). `bracket` is left narrowed, for a search that goes on with a finer evaluation.
template <class Evaluate>
double NewtonInBracket(const Evaluate& evaluate, Bracket& bracket, double x, double relative)
{
    for (int step = 0; step < kMostNewtonSteps; ++step) {
        const NewtonSample s = evaluate(x);
        if (s.settled) return x;
        (Sign(s.value) == bracket.signLo ? bracket.lo : bracket.hi) = x;
        double next = s.sloped ? x - s.value / s.slope : Midpoint(bracket);
        if (next == x) return x;
        next = Within(bracket, next);
        if (next == bracket.lo || next == bracket.hi) return x;
        if (std::fabs(next - x) <= relative * std::fabs(x)) return next;
        x = next;
    }
    return x;
}

}  // namespace roots
