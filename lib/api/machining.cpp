// The passes of a cutter over a surface behind the public interface: read and checked as the
// scallop and profile commands read their options, then solved by the same code.
#include <torus_silhouette/passes.hpp>

#include <memory>
#include <string>
#include <utility>

#include "api/guarded.h"
#include "calculator/input_error.h"
#include "cli/pass_options.h"
#include "math/machining/profile.h"
#include "math/machining/scallop.h"

namespace torus_silhouette {

using detail::Guarded;

namespace {

// Feeds the public structures into the command line's option reader one value at a time, each
// under the name the caller knows it by, so that a refusal names the caller's argument. Optional
// values that are absent are not taken at all, which leaves them to PassOptions.
calculator::PassOptions Options(const Cutter& cutter, const PassPose& pose, const Passes& passes,
                                const InputNames& names = {}, const PassNames& passNames = {},
                                std::optional<double> fluteLength = std::nullopt)
{
    // Filled by position: the nested braces hold the cutter's names, and the rest must stay in the
    // order in which PassNames declares its fields.
    const calculator::PassNames n{
        {names.majorRadius, names.minorRadius, names.diameter, names.cornerRadius, names.vector},
        passNames.lead,
        passNames.tilt,
        passNames.surfaceRadius,
        passNames.pattern,
        names.fluteLength};
    calculator::PassOptions options(n);
    if (fluteLength) options.take(n.fluteLength, *fluteLength);
    options.take(n.cutter.majorRadius, cutter.majorRadius);
    options.take(n.cutter.minorRadius, cutter.minorRadius);
    options.take(n.lead, pose.leadDegrees);
    options.take(n.tilt, pose.tiltDegrees);
    if (passes.surfaceRadius) options.take(n.surfaceRadius, *passes.surfaceRadius);
    // The reader takes the pattern as a word, so the enumerator is turned back into the word here.
    options.take(n.pattern, passes.pattern == PassPattern::Zigzag ? "zigzag" : "one-way");
    return options;
}

ProfilePoint Of(const machining::ProfilePoint& p) { return {p.across, p.up}; }

// Shank leaves the switch and meets the final return, so the function has a value to return on
// every path, while the switch still lists each part by name.
CutterPart Of(machining::Part part)
{
    switch (part) {
    case machining::Part::Flat:
        return CutterPart::Flat;
    case machining::Part::Corner:
        return CutterPart::Corner;
    case machining::Part::Shank:
        break;
    }
    return CutterPart::Shank;
}

// The solver's answer, with its refusal of a stepover as the command line words it.
PassScallopResult Of(const machining::ScallopAnswer& answer)
{
    PassScallopResult result;
    switch (answer.refusal) {
    case machining::Refusal::None: {
        const machining::Scallop& s = answer.scallop;
        PassScallop out{s.stepover, s.height, Of(s.cusp), Of(s.on), {}};
        // Only the first cuspCount entries of the solver's array are read; the public list is
        // sized by them.
        for (int i = 0; i < s.cuspCount; ++i)
            out.cusps.push_back({s.cusps[i].height, Of(s.cusps[i].point), Of(s.cusps[i].on)});
        result.scallop = std::move(out);
        break;
    }
    case machining::Refusal::Gouges:
        result.gouge = Gouge{answer.gouge.depth, Of(answer.gouge.where)};
        break;
    case machining::Refusal::NeverMeet:
    case machining::Refusal::AboveFlutes:
        // Both refusals share one field, and the sentence alone tells them apart.
        result.neverMeet = calculator::RefusalText(answer.refusal);
        break;
    }
    return result;
}

// Serves all four free functions: value is a stepover when byStepover is true and a height
// otherwise, and is checked under the matching name. A solver is built for each call, so for many
// values on one setup the ScallopSolver class saves repeating that work.
ScallopResult Solve(const Cutter& cutter, const PassPose& pose, const Passes& passes,
                    bool byStepover, double value, const InputNames& names = {},
                    const PassNames& passNames = {})
{
    return Guarded([&] {
        const calculator::PassOptions options = Options(cutter, pose, passes, names, passNames);
        // The value is checked before the solver is built, so a bad number is refused without
        // solving anything.
        if (byStepover)
            calculator::CheckedStepover(passNames.stepover, value);
        else
            calculator::CheckedHeight(passNames.height, value);
        const machining::ScallopSolver solver(options.cutter(), options.pose(), options.passes(),
                                              options.fluteLength());
        const PassScallopResult answer =
            Of(byStepover ? solver.forStepover(value) : solver.forHeight(value));
        // The result returned here is filled with a scallop or a gouge only, so the sentence for
        // passes that never meet is thrown, and Guarded turns it into the library's Error.
        // ScallopSolver returns the same outcome as a value.
        if (answer.neverMeet) throw calculator::InputError(*answer.neverMeet);
        ScallopResult result;
        if (answer.scallop)
            result.scallop =
                Scallop{answer.scallop->stepover, answer.scallop->height, answer.scallop->cusp};
        result.gouge = answer.gouge;
        return result;
    });
}

}  // namespace

ScallopResult ScallopForStepover(const Cutter& cutter, const PassPose& pose, const Passes& passes,
                                 double stepover)
{
    return Solve(cutter, pose, passes, true, stepover);
}

// The inverse question to ScallopForStepover: the height is given and the stepover is solved for.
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

// Rebuilds the engine's gouge from the public numbers, so that the engine words the sentence.
std::string GougeText(const Gouge& gouge)
{
    return calculator::GougeText({gouge.depth, {gouge.where.across, gouge.where.up}});
}

std::vector<ProfilePoint> PassProfile(const Cutter& cutter, const PassPose& pose,
                                      std::size_t points)
{
    return PassProfile(cutter, pose, points, {}, {});
}

// Passes no flute length, which leaves it to PassOptions, as in the free scallop functions.
std::vector<ProfilePoint> PassProfile(const Cutter& cutter, const PassPose& pose,
                                      std::size_t points, const InputNames& names,
                                      const PassNames& passNames)
{
    return PassProfile(cutter, pose, ProfileOptions{points, std::nullopt}, names, passNames);
}

// The other two overloads end here. The empty braces stand for default Passes: a profile belongs
// to one cutter in one pose, and only the cutter, the pose and the flute length are read back from
// the options.
std::vector<ProfilePoint> PassProfile(const Cutter& cutter, const PassPose& pose,
                                      const ProfileOptions& profileOptions, const InputNames& names,
                                      const PassNames& passNames)
{
    const std::size_t points = profileOptions.points;
    return Guarded([&] {
        const calculator::PassOptions options =
            Options(cutter, pose, {}, names, passNames, profileOptions.fluteLength);
        const machining::PassProfile profile(options.cutter(), options.pose(),
                                             options.fluteLength());
        std::vector<ProfilePoint> out;
        for (const machining::ProfilePoint& p : profile.curve(points)) out.push_back(Of(p));
        return out;
    });
}

// Keeps what must outlive the constructor. The gouge is held in its public form because the
// accessor returns a reference to it, and the two names are owned strings because later calls put
// them in their refusals.
struct ScallopSolver::Impl {
    machining::ScallopSolver solver;
    double fluteLength;
    std::optional<Gouge> gouge;
    std::string stepoverName, heightName;
};

ScallopSolver::ScallopSolver(const Cutter& cutter, const PassPose& pose, const Passes& passes,
                             std::optional<double> fluteLength, const InputNames& names,
                             const PassNames& passNames)
{
    // The Impl is finished inside Guarded and only then handed to impl_, so a refusal in the
    // options or in the solver leaves as an Error with nothing half built.
    impl_ = Guarded([&] {
        const calculator::PassOptions options =
            Options(cutter, pose, passes, names, passNames, fluteLength);
        const double flute = options.fluteLength();
        auto impl = std::unique_ptr<Impl>(new Impl{
            machining::ScallopSolver(options.cutter(), options.pose(), options.passes(), flute),
            flute, std::nullopt, std::string(passNames.stepover), std::string(passNames.height)});
        // The gouge is asked of the solver once it stands, which is why the field starts empty
        // above. It depends on the cutter, pose and passes, not on a stepover or height.
        if (const auto& g = impl->solver.gouge()) impl->gouge = Gouge{g->depth, Of(g->where)};
        return impl;
    });
}

// Defaulted here and not in the header because destroying or moving the owner needs Impl to be a
// complete type.
ScallopSolver::~ScallopSolver() = default;
// A solver that has been moved from holds no Impl, and the members below use it without a test, so
// it may then only be destroyed or assigned to.
ScallopSolver::ScallopSolver(ScallopSolver&&) noexcept = default;
ScallopSolver& ScallopSolver::operator=(ScallopSolver&&) noexcept = default;

double ScallopSolver::fluteLength() const { return impl_->fluteLength; }

const std::optional<Gouge>& ScallopSolver::gouge() const { return impl_->gouge; }

// Throws for a stepover that fails its check; a gouge or passes that never meet come back in the
// result. The cutter and pose were checked at construction and are not read again.
PassScallopResult ScallopSolver::forStepover(double stepover) const
{
    return Guarded([&] {
        calculator::CheckedStepover(impl_->stepoverName, stepover);
        return Of(impl_->solver.forStepover(stepover));
    });
}

// Works as forStepover does, but checks the value under the height's name and solves for the
// stepover.
PassScallopResult ScallopSolver::forHeight(double height) const
{
    return Guarded([&] {
        calculator::CheckedHeight(impl_->heightName, height);
        return Of(impl_->solver.forHeight(height));
    });
}

}  // namespace torus_silhouette
