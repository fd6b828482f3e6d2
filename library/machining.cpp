// The passes of a cutter over a surface behind the public interface: read and checked as the
// scallop and profile commands read their options, then solved by the same code.
#include <torus_silhouette/torus_silhouette.hpp>

#include "calculator/input_error.h"
#include "calculator/pass_options.h"
#include "library/guarded.h"
#include "machining/profile.h"
#include "machining/scallop.h"

namespace torus_silhouette {

using detail::Guarded;

namespace {

// Names each field by its command-line option, so that PassOptions takes it as it takes a
// command's; the values go in as they are, and what cutter(), pose() and passes() make of them is
// decided there.
calculator::PassOptions Options(const Cutter& cutter, const PassPose& pose, const Passes& passes)
{
    calculator::PassOptions options;
    options.take("--major-radius", cutter.majorRadius);
    options.take("--minor-radius", cutter.minorRadius);
    options.take("--lead", pose.leadDegrees);
    options.take("--tilt", pose.tiltDegrees);
    // Without a surface radius the option is not passed at all, so PassOptions sees it as not
    // given rather than as some number.
    if (passes.surfaceRadius) options.take("--surface-radius", *passes.surfaceRadius);
    options.take("--pattern", passes.pattern == PassPattern::Zigzag ? "zigzag" : "one-way");
    return options;
}

ProfilePoint Of(const machining::ProfilePoint& p) { return {p.across, p.up}; }

// The shared body of both scallop calls: `value` is a stepover when `byStepover` is true and a
// height otherwise. A gouge comes back as a result, while passes that never meet leave as an
// exception.
ScallopResult Solve(const Cutter& cutter, const PassPose& pose, const Passes& passes,
                    bool byStepover, double value)
{
    return Guarded([&] {
        const calculator::PassOptions options = Options(cutter, pose, passes);
        // What the checks return is not used: `value` goes to the solver as given. They run before
        // the solver is built, so a refusal of the value comes ahead of one from there.
        if (byStepover)
            calculator::CheckedStepover("--stepover", value);
        else
            calculator::CheckedHeight("--height", value);
        const machining::ScallopSolver solver(options.cutter(), options.pose(), options.passes());
        const machining::ScallopAnswer answer =
            byStepover ? solver.forStepover(value) : solver.forHeight(value);
        ScallopResult result;
        // There is no default: a refusal added to the enum without a case here would return a
        // result with neither scallop nor gouge filled in.
        switch (answer.refusal) {
        case machining::Refusal::None:
            result.scallop =
                Scallop{answer.scallop.stepover, answer.scallop.height, Of(answer.scallop.cusp)};
            break;
        case machining::Refusal::Gouges:
            result.gouge = Gouge{answer.gouge.depth, Of(answer.gouge.where)};
            break;
        case machining::Refusal::NeverMeet:
            // Thrown inside the lambda, so it passes through Guarded like any other error of the
            // solve.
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

std::vector<ProfilePoint> PassProfile(const Cutter& cutter, const PassPose& pose,
                                      std::size_t points)
{
    return Guarded([&] {
        // Default passes will do, since only cutter() and pose() are read from these options.
        const calculator::PassOptions options = Options(cutter, pose, {});
        const machining::PassProfile profile(options.cutter(), options.pose());
        std::vector<ProfilePoint> out;
        for (const machining::ProfilePoint& p : profile.curve(points)) out.push_back(Of(p));
        return out;
    });
}

}  // namespace torus_silhouette
