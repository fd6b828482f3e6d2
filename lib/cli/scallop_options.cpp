/*
 * Turns a stepover or a scallop height given as an option into a solver's answer, and writes such
 * an answer as one JSON object. addTo() ties the members to their option names; answer() then
 * checks those members, runs the solver and turns some of its refusals into errors.
 */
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
    // Exactly one of the two is set from here on, so the choice of solver call can test `stepover`
    // alone.
    if (stepover) calculator::CheckedStepover("--stepover", *stepover);
    if (height) calculator::CheckedHeight("--height", *height);
    passes = pass.passes();
    const machining::ScallopSolver solver(pass.cutter(), pass.pose(), passes, pass.fluteLength());
    machining::ScallopAnswer answer =
        stepover ? solver.forStepover(*stepover) : solver.forHeight(*height);
    // Only these two refusals throw; any other stays in the answer for the caller to look at.
    if (answer.refusal == machining::Refusal::NeverMeet ||
        answer.refusal == machining::Refusal::AboveFlutes)
        throw InputError(calculator::RefusalText(answer.refusal));
    return answer;
}

std::string ScallopJson(const machining::Scallop& s, const machining::Passes& passes,
                        double fluteLength)
{
    nlohmann::ordered_json doc;
    doc["stepover"] = s.stepover;
    doc["scallop_height"] = s.height;
    doc["cusp"] = {{"across", s.cusp.across}, {"up", s.cusp.up}};
    doc["on"] = calculator::PartName(s.on);
    // The key "cusps" is left out altogether unless there are two.
    if (s.cuspCount == 2) {
        doc["cusps"] = nlohmann::ordered_json::array();
        for (const machining::Cusp& c : s.cusps)
            doc["cusps"].push_back(
                {{"across", c.point.across}, {"up", c.point.up}, {"height", c.height}});
    }
    doc["pattern"] = calculator::PatternName(passes.pattern);
    doc["surface_radius"] = passes.surfaceRadius ? nlohmann::ordered_json(*passes.surfaceRadius)
                                                 : nlohmann::ordered_json(nullptr);
    doc["flute_length"] = fluteLength;
    return doc.dump();
}

}  // namespace calculator
