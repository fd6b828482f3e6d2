// The geometry behind the public interface: each call checks its numbers as the command line
// checks its options, then runs the code the command line runs.
#include <torus_silhouette/angles.hpp>
#include <torus_silhouette/cutter.hpp>
#include <torus_silhouette/real_roots.hpp>
#include <torus_silhouette/silhouette.hpp>

#include <span>

#include "api/guarded.h"
#include "cli/curve_options.h"
#include "cli/option_reader.h"
#include "math/geometry/angle_constants.h"
#include "math/geometry/cutter.h"
#include "math/polynomial/real_roots.h"
#include "math/silhouette/every_angle.h"
#include "math/silhouette/silhouette_curve.h"

namespace torus_silhouette {

using detail::Guarded;

// The installed header names no internal one, so it writes the defaults out again: they are
// held here to the one definition the command line, the window and the batch take theirs from.
static_assert(Cutter{}.majorRadius == geometry::kDefaultCutter.R &&
                  Cutter{}.minorRadius == geometry::kDefaultCutter.r,
              "the public Cutter's defaults are geometry::kDefaultCutter's radii");
static_assert(Feed{}.x == geometry::kDefaultCutter.Vx && Feed{}.y == geometry::kDefaultCutter.Vy &&
                  Feed{}.z == geometry::kDefaultCutter.Vz,
              "the public Feed's defaults are geometry::kDefaultCutter's feed");
// The compiler makes these comparisons, so changing a default on one side only stops the build.
static_assert(CurveRange{}.fromDegrees == sections::CurveRequest{}.from &&
                  CurveRange{}.toDegrees == sections::CurveRequest{}.to &&
                  CurveRange{}.stepDegrees == sections::CurveRequest{}.step,
              "the public CurveRange's defaults are the curve command's");

namespace {

// The constants are written once, before the first section, whichever thread asks first.
void AngleConstantsSet()
{
    // A local static is initialised once, and other threads arriving meanwhile wait until it is
    // done. The comma expression only supplies a value to store; if the call throws, the next
    // caller tries again.
    static const bool set = (geometry::SetAngleConstants(), true);
    (void)set;
}

// Builds the part of a request that does not depend on a range. Errors use the default InputNames,
// and the three feed components share the one name, names.vector.
sections::CurveRequest Request(const Cutter& cutter, const Feed& feed)
{
    const InputNames names;
    // The feed is checked as a whole before any single number, so an error from here comes ahead
    // of one about a radius.
    calculator::CheckFeed({feed.x, feed.y, feed.z});
    sections::CurveRequest request;
    // The initialiser is positional: both radii, then the feed as x, y, z. Swapping two entries
    // would still compile, since all are doubles.
    request.cutter = {calculator::OptionNumber(names.majorRadius, cutter.majorRadius),
                      calculator::OptionNumber(names.minorRadius, cutter.minorRadius),
                      calculator::OptionNumber(names.vector, feed.x),
                      calculator::OptionNumber(names.vector, feed.y),
                      calculator::OptionNumber(names.vector, feed.z)};
    return request;
}

// The names given apply to the range only; errors about the cutter or feed keep the default names,
// because the shorter overload makes its own.
sections::CurveRequest Request(const Cutter& cutter, const Feed& feed, const CurveRange& range,
                               const InputNames& names = {})
{
    sections::CurveRequest request = Request(cutter, feed);
    request.from = calculator::OptionNumber(names.from, range.fromDegrees);
    request.to = calculator::OptionNumber(names.to, range.toDegrees);
    request.step = calculator::OptionNumber(names.step, range.stepDegrees);
    // Comes last because it looks at the range as a whole, after each of its numbers has been
    // checked alone.
    calculator::CheckCurveRange(request, {names.from, names.to, names.step});
    return request;
}

Point Of(const Vector3& v) { return {v.X, v.Y, v.Z}; }

CurveSection Of(const sections::CurveSection& s)
{
    return {s.thetaDegrees, Of(s.point), Of(s.opposite), s.height};
}

CurveCounts Of(const sections::CurveCounts& counts)
{
    CurveCounts out;
    // Makes one entry for each reason a section was left out. Calling at() throws if a reason has
    // no first entry, so leftOut and firstLeftOut must hold the same reasons.
    for (const auto& [why, n] : counts.leftOut)
        out.leftOut.push_back({calculator::LeftOutText(why), n, counts.firstLeftOut.at(why),
                               calculator::LeftOutNote(why, counts)});
    out.withoutHeight = counts.withoutHeight;
    return out;
}

// V comes from the caller, so a loop over many angles works it out once. Whatever the reason for
// leaving a section out, the result is nullopt and the reason is dropped; ForEachSection's counts
// are where reasons are kept.
std::optional<SilhouettePoints> Section(const sections::CurveRequest& request,
                                        const std::optional<Vector3>& V, double theta)
{
    const sections::SectionResult s = sections::ComputeSection(request, V, theta);
    if (s.leftOut != sections::LeftOut::None) return std::nullopt;
    return SilhouettePoints{Of(s.section.point), Of(s.section.opposite)};
}

}  // namespace

Cutter Cutter::FromRadii(double majorRadius, double minorRadius)
{
    return Guarded([&] {
        const InputNames names;
        return Cutter{calculator::OptionNumber(names.majorRadius, majorRadius),
                      calculator::OptionNumber(names.minorRadius, minorRadius)};
    });
}

Cutter Cutter::FromDiameter(double diameter, double cornerRadius)
{
    // The radii are passed as absent, not as zero, so FromOptions sees only a diameter and a
    // corner radius.
    return FromOptions(std::nullopt, std::nullopt, diameter, cornerRadius);
}

Cutter Cutter::FromOptions(std::optional<double> majorRadius, std::optional<double> minorRadius,
                           std::optional<double> diameter, std::optional<double> cornerRadius,
                           const InputNames& names)
{
    // Callers that do not name a FlatEndMill choice get Taken.
    return FromOptions(majorRadius, minorRadius, diameter, cornerRadius, names, FlatEndMill::Taken);
}

Cutter Cutter::FromOptions(std::optional<double> majorRadius, std::optional<double> minorRadius,
                           std::optional<double> diameter, std::optional<double> cornerRadius,
                           const InputNames& names, FlatEndMill flatEndMill)
{
    return Guarded([&] {
        calculator::CutterOptions options({names.majorRadius, names.minorRadius, names.diameter,
                                           names.cornerRadius, names.vector});
        // Each name is paired with the address of its optional, so *value is the optional and
        // **value its number.
        const std::pair<std::string_view, const std::optional<double>*> given[] = {
            {names.majorRadius, &majorRadius},
            {names.minorRadius, &minorRadius},
            {names.diameter, &diameter},
            {names.cornerRadius, &cornerRadius}};
        // Presence is tested, not the number: a corner radius of 0 is still taken as given, while
        // an absent option never reaches options. They are taken in the table's order, which
        // decides the error reported when several are wrong.
        for (const auto& [name, value] : given)
            if (*value) options.take(name, **value);
        // The cutter is worked out only once all the options are in, since they have to be judged
        // together. A public value other than Refused counts as Taken.
        const geometry::Cutter c =
            options.cutter(flatEndMill == FlatEndMill::Refused ? calculator::FlatEndMill::Refused
                                                               : calculator::FlatEndMill::Taken);
        // Only the radii go back; the feed that geometry::Cutter also holds is not part of the
        // public Cutter.
        return Cutter{c.R, c.r};
    });
}

std::optional<SilhouettePoints> SilhouetteAt(const Cutter& cutter, const Feed& feed,
                                             double thetaDegrees)
{
    // There are two ways to get no points: refused numbers throw, while a section that is left out
    // returns nullopt.
    return Guarded([&] {
        AngleConstantsSet();
        const sections::CurveRequest request = Request(cutter, feed);
        return Section(request, sections::SingleVector(request), thetaDegrees);
    });
}

// The caller owns both arrays, and out must have room for count results. The cutter and feed are
// checked once, before the loop, so a refusal leaves out untouched; with a count of 0 they are
// still checked and nothing is written.
void SilhouetteAt(const Cutter& cutter, const Feed& feed, const double* thetaDegrees,
                  std::size_t count, std::optional<SilhouettePoints>* out)
{
    Guarded([&] {
        AngleConstantsSet();
        const sections::CurveRequest request = Request(cutter, feed);
        const std::optional<Vector3> V = sections::SingleVector(request);
        for (std::size_t i = 0; i < count; ++i) out[i] = Section(request, V, thetaDegrees[i]);
    });
}

std::vector<std::optional<SilhouettePoints>> SilhouetteAt(const Cutter& cutter, const Feed& feed,
                                                          const std::vector<double>& thetaDegrees)
{
    // The vector needs its full size here, not just reserved room, because the pointer overload
    // assigns to elements that must already exist.
    std::vector<std::optional<SilhouettePoints>> out(thetaDegrees.size());
    SilhouetteAt(cutter, feed, thetaDegrees.data(), thetaDegrees.size(), out.data());
    return out;
}

std::optional<double> SilhouetteHeight(const Cutter& cutter, const Feed& feed, double thetaDegrees)
{
    return Guarded([&] {
        AngleConstantsSet();
        return sections::SectionHeight(Request(cutter, feed), thetaDegrees);
    });
}

void SilhouetteHeight(const Cutter& cutter, const Feed& feed, const double* thetaDegrees,
                      std::size_t count, std::optional<double>* out)
{
    Guarded([&] {
        AngleConstantsSet();
        // One request serves every angle, and it is built before the first result is written.
        const sections::CurveRequest request = Request(cutter, feed);
        for (std::size_t i = 0; i < count; ++i)
            out[i] = sections::SectionHeight(request, thetaDegrees[i]);
    });
}

std::vector<std::optional<double>> SilhouetteHeight(const Cutter& cutter, const Feed& feed,
                                                    const std::vector<double>& thetaDegrees)
{
    std::vector<std::optional<double>> out(thetaDegrees.size());
    SilhouetteHeight(cutter, feed, thetaDegrees.data(), thetaDegrees.size(), out.data());
    return out;
}

std::size_t SectionCount(const CurveRange& range, const InputNames& names)
{
    // The count is asked for a range alone, so the default cutter and feed fill the rest of the
    // request. An error about the range uses the caller's names.
    return Guarded([&] { return sections::SectionCount(Request({}, {}, range, names)); });
}

CurveCounts ForEachSection(const Cutter& cutter, const Feed& feed, const CurveRange& range,
                           const CurveVisitor& visit)
{
    // Guarded covers the building of the request only and is left before the first visit.
    const sections::CurveRequest request = Guarded([&] { return Request(cutter, feed, range); });
    // The visitor's own exceptions pass through as they are.
    return Of(sections::ForEachSection(
        request, [&](const sections::CurveSection& s) { return visit(Of(s)); }));
}

Curve ComputeCurve(const Cutter& cutter, const Feed& feed, const CurveRange& range)
{
    Curve curve;
    // This also checks the range before the cutter and feed, so if both are wrong the range is
    // reported here, whereas ForEachSection called directly reports the cutter or feed first.
    curve.sections.reserve(SectionCount(range));
    // The visitor appends to curve.sections during the walk; the counts are assigned once it has
    // ended.
    curve.counts = ForEachSection(cutter, feed, range, [&](const CurveSection& s) {
        curve.sections.push_back(s);
        return true;
    });
    return curve;
}

Angles EveryAngle(const Cutter& cutter, const Feed& feed, double height)
{
    return Guarded([&] {
        // Only the cutter of the request is used, but the feed in it is checked with the rest. C++
        // does not fix the order in which arguments are evaluated, so when the cutter and the
        // height are both refused either error may come.
        const solvers::EveryAngleResult result = solvers::EveryAngle(
            Request(cutter, feed).cutter, calculator::OptionNumber("height", height));
        Angles out;
        out.everyAngle = result.everyAngle;
        out.angles.reserve(result.angles.size());
        for (const solvers::Angle& a : result.angles)
            out.angles.push_back({a.degrees, a.radians, a.tangent});
        return out;
    });
}

std::vector<double> RealRoots(const std::vector<double>& coefficients)
{
    return Guarded([&] {
        // An empty list is refused here, before the solver sees it; a single coefficient is passed
        // on. The span below views the caller's vector without copying it.
        if (coefficients.empty()) throw Error("no coefficients: give at least one");
        return polynomial::RealRootVector(std::span<const double>(coefficients));
    });
}

}  // namespace torus_silhouette
