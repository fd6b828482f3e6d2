#include "cli/scallop_options.h"

#include <nlohmann/json.hpp>

namespace calculator {

void ScallopOptions::addTo(OptionReader& options)
{
    options.number("--stepover", stepover);
    options.number("--height", height);
    pass.addTo(options);
}

machining::ScallopAnswer ScallopOptions::answer(machining::Passes& passes) const
{
    if (stepover && height) throw InputError("--stepover and --height exclude each other");
    if (!stepover && !height) throw InputError("give --stepover S or --height H");
    if (stepover) calculator::CheckedStepover("--stepover", *stepover);
    if (height) calculator::CheckedHeight("--height", *height);
    passes = pass.passes();
    const machining::ScallopSolver solver(pass.cutter(), pass.pose(), passes);
    machining::ScallopAnswer answer =
        stepover ? solver.forStepover(*stepover) : solver.forHeight(*height);
    if (answer.refusal == machining::Refusal::NeverMeet)
        throw InputError(calculator::kNeverMeetText);
    return answer;
}

std::string ScallopJson(const machining::Scallop& s, const machining::Passes& passes)
{
    nlohmann::ordered_json doc;
    doc["stepover"] = s.stepover;
    doc["scallop_height"] = s.height;
    doc["cusp"] = {{"across", s.cusp.across}, {"up", s.cusp.up}};
    doc["pattern"] = calculator::PatternName(passes.pattern);
    doc["surface_radius"] = passes.surfaceRadius ? nlohmann::ordered_json(*passes.surfaceRadius)
                                                 : nlohmann::ordered_json(nullptr);
    return doc.dump();
}

}  // namespace calculator
