// The passes of a cutter over a surface behind the public interface: read and checked as the
// scallop and profile commands read their options, then solved by the same code.
#include <torus_silhouette/passes.hpp>

#include "api/guarded.h"
#include "calculator/input_error.h"
#include "cli/pass_options.h"
#include "math/machining/profile.h"
#include "math/machining/scallop.h"

namespace torus_silhouette {

using detail::Guarded;

namespace {

calculator::PassOptions Options(const Cutter& cutter, const PassPose& pose, const Passes& passes,
                                const InputNames& names = {}, const PassNames& passNames = {})
{
    const calculator::PassNames n{
        {names.majorRadius, names.minorRadius, names.diameter, names.cornerRadius, names.vector},
        passNames.lead,
        passNames.tilt,
        passNames.surfaceRadius,
        passNames.pattern,
        "fluteLength"};
    calculator::PassOptions options(n);
    options.take(n.cutter.majorRadius, cutter.majorRadius);
    options.take(n.cutter.minorRadius, cutter.minorRadius);
    options.take(n.lead, pose.leadDegrees);
    options.take(n.tilt, pose.tiltDegrees);
    if (passes.surfaceRadius) options.take(n.surfaceRadius, *passes.surfaceRadius);
    options.take(n.pattern, passes.pattern == PassPattern::Zigzag ? "zigzag" : "one-way");
    return options;
}

ProfilePoint Of(const machining::ProfilePoint& p) { return {p.across, p.up}; }

ScallopResult Solve(const Cutter& cutter, const PassPose& pose, const Passes& passes,
                    bool byStepover, double value, const InputNames& names = {},
                    const PassNames& passNames = {})
{
    return Guarded([&] {
        const calculator::PassOptions options = Options(cutter, pose, passes, names, passNames);
        if (byStepover)
            calculator::CheckedStepover(passNames.stepover, value);
        else
            calculator::CheckedHeight(passNames.height, value);
        const machining::ScallopSolver solver(options.cutter(), options.pose(), options.passes());
        const machining::ScallopAnswer answer =
            byStepover ? solver.forStepover(value) : solver.forHeight(value);
        ScallopResult result;
        switch (answer.refusal) {
        case machining::Refusal::None:
            result.scallop =
                Scallop{answer.scallop.stepover, answer.scallop.height, Of(answer.scallop.cusp)};
            break;
        case machining::Refusal::Gouges:
            result.gouge = Gouge{answer.gouge.depth, Of(answer.gouge.where)};
            break;
        case machining::Refusal::NeverMeet:
            throw calculator::InputError(calculator::kNeverMeetText);
        }
        return result;
    });
}

}  // namespace

ScallopResult ScallopForStepover(const Cutter& cutter, const PassPose& pose, const Passes& passes,
                                 double stepover)
{
    return Solve(cutter, pose, passes, true, stepover);
}

ScallopResult StepoverForHeight(const Cutter& cutter, const PassPose& pose, const Passes& passes,
                                double height)
{
    return Solve(cutter, pose, passes, false, height);
}

ScallopResult ScallopForStepover(const Cutter& cutter, const PassPose& pose, const Passes& passes,
                                 double stepover, const InputNames& names,
                                 const PassNames& passNames)
{
    return Solve(cutter, pose, passes, true, stepover, names, passNames);
}

ScallopResult StepoverForHeight(const Cutter& cutter, const PassPose& pose, const Passes& passes,
                                double height, const InputNames& names, const PassNames& passNames)
{
    return Solve(cutter, pose, passes, false, height, names, passNames);
}

PassPattern PassPatternNamed(std::string_view name)
{
    return Guarded([&] {
        return calculator::PatternNamed(name) == machining::Pattern::Zigzag ? PassPattern::Zigzag
                                                                            : PassPattern::OneWay;
    });
}

std::string GougeText(const Gouge& gouge)
{
    return calculator::GougeText({gouge.depth, {gouge.where.across, gouge.where.up}});
}

std::vector<ProfilePoint> PassProfile(const Cutter& cutter, const PassPose& pose,
                                      std::size_t points)
{
    return PassProfile(cutter, pose, points, {}, {});
}

std::vector<ProfilePoint> PassProfile(const Cutter& cutter, const PassPose& pose,
                                      std::size_t points, const InputNames& names,
                                      const PassNames& passNames)
{
    return Guarded([&] {
        const calculator::PassOptions options = Options(cutter, pose, {}, names, passNames);
        const machining::PassProfile profile(options.cutter(), options.pose());
        std::vector<ProfilePoint> out;
        for (const machining::ProfilePoint& p : profile.curve(points)) out.push_back(Of(p));
        return out;
    });
}

}  // namespace torus_silhouette
