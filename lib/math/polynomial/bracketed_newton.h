#pragma once

// Newton's method kept inside a bracket, for any function whose evaluation can say how far its
// value and slope are to be trusted: the real-root solver's polynomials, on plain and on
// compensated values, the every-angle search on Y itself, and the scallop's searches along the
// profile. Every point evaluated narrows the bracket by its sign, so a step that would leave it,
// or a point with no slope to step by, falls back to the bracket's midpoint, and the search never
// returns a point outside it. Where it stops is a rule the caller may choose.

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

// What a stopping rule makes of a step, once x's value has narrowed the bracket.
enum class NewtonEnd {
    Go,               // on to the step's end
    AtX,              // the search ends at x
    AtStep,           // it ends at the step's end, not evaluated there
    AtStepEvaluated,  // it ends at the step's end once that has been evaluated (and has narrowed)
};

// The rule of the root solvers: a step that does not move x, or would land on an end of the
// bracket, ends the search at x; a step of at most `tolerance` |x| ends it at the step's end.
// A zero value counts as hi's sign (the root solvers' evaluations settle on a zero first).
struct StopOnRelativeStep {
    static constexpr int kMostSteps = kMostNewtonSteps;
    static constexpr bool kZeroCountsAsLo = false;
    // `raw` is Newton's step from x (the midpoint where there is no slope), `next` the same kept
    // inside the bracket.
    static NewtonEnd End(const Bracket& b, double x, double raw, double next, double tolerance)
    {
        if (raw == x || next == b.lo || next == b.hi) return NewtonEnd::AtX;
        if (std::fabs(next - x) <= tolerance * std::fabs(x)) return NewtonEnd::AtStep;
        return NewtonEnd::Go;
    }
};

// A rule to an absolute tolerance, whose answer is a point evaluated (short of the cap): the
// search ends at x once the bracket is at most `tolerance` wide or the step kept inside it does
// not move x, and after a step of at most `tolerance` that lay strictly inside the bracket by
// itself (Newton's, or the midpoint where there is no slope; not a fallback to it), at the step's
// end, evaluated there. A zero value counts as the sign of lo, so that a search whose evaluations
// do not settle on zeros goes on past them, to the last point of the bracket where f has lo's sign
// or is zero.
struct StopWithinTolerance {
    static constexpr int kMostSteps = 2 * kMostNewtonSteps;  // a bound, as the default's is
    static constexpr bool kZeroCountsAsLo = true;
    static NewtonEnd End(const Bracket& b, double x, double raw, double next, double tolerance)
    {
        if (b.hi - b.lo <= tolerance || next == x) return NewtonEnd::AtX;
        const bool inside = raw > b.lo && raw < b.hi;  // false for a NaN too
        if (inside && std::fabs(next - x) <= tolerance) return NewtonEnd::AtStepEvaluated;
        return NewtonEnd::Go;
    }
};

// x replaces the end of the bracket whose sign its value has.
template <class Stop>
void Narrow(Bracket& bracket, double x, double value)
{
    const bool low = Sign(value) == bracket.signLo || (Stop::kZeroCountsAsLo && value == 0);
    (low ? bracket.lo : bracket.hi) = x;
}

// The root in the bracket from x, which lies in it (an end included), by Newton's steps while they
// stay strictly inside. Stops where the evaluation has settled (returning x), and where the rule
// `Stop` says, by default StopOnRelativeStep with `tolerance` relative to |x|. `bracket` is left
// narrowed, for a search that goes on with a finer evaluation.
template <class Evaluate, class Stop = StopOnRelativeStep>
double NewtonInBracket(const Evaluate& evaluate, Bracket& bracket, double x, double tolerance,
                       Stop = {})
{
    for (int step = 0; step < Stop::kMostSteps; ++step) {
        const NewtonSample s = evaluate(x);
        if (s.settled) return x;
        Narrow<Stop>(bracket, x, s.value);
        const double raw = s.sloped ? x - s.value / s.slope : Midpoint(bracket);
        const double next = Within(bracket, raw);
        switch (Stop::End(bracket, x, raw, next, tolerance)) {
        case NewtonEnd::Go:
            break;
        case NewtonEnd::AtX:
            return x;
        case NewtonEnd::AtStep:
            return next;
        case NewtonEnd::AtStepEvaluated: {
            const NewtonSample last = evaluate(next);
            if (!last.settled) Narrow<Stop>(bracket, next, last.value);
            return next;
        }
        }
        x = next;
    }
    return x;
}

}  // namespace roots
