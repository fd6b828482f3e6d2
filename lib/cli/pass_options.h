#pragma once

#include <string>
#include <string_view>

#include "cli/option_reader.h"
#include "math/machining/scallop.h"

// The options of the fronts that place passes of a cutter on a surface (scallop, profile, and
// the Python module's keywords), read and checked one way, and the wording of what they refuse.
namespace calculator {

// The names the pass options go by in a front.
struct PassNames {
    CutterNames cutter;
    std::string_view lead, tilt, surfaceRadius, pattern, fluteLength;
};
inline constexpr PassNames kPassOptionNames{kCutterOptionNames, "--lead",    "--tilt",
                                            "--surface-radius", "--pattern", "--flute-length"};

// The cutter by its radii (or diameter and corner radius) without a feed vector, its flute
// length, and how it stands and moves: --flute-length, --lead, --tilt, --surface-radius,
// --pattern.
class PassOptions {
public:
    explicit PassOptions(const PassNames& names = kPassOptionNames)
        : names_(names), radii_(names.cutter)
    {
    }

    // Registers the cutter's four radii options and the pass options on `reader`.
    void addTo(OptionReader& reader);

    // Takes one by name from its text, or as a number (Python's keywords); false for others.
    bool take(std::string_view name, std::string_view text);
    bool take(std::string_view name, double value);

    // What was given, checked: R >= 0, r >= 0 and R + r > 0, lead and tilt within (-90, 90)
    // degrees, a surface radius not 0, a flute length above 0 and not shorter than r (by
    // default twice the diameter, as the sweep's). InputError otherwise.
    machining::Cutter cutter() const;
    machining::Pose pose() const;
    machining::Passes passes() const;
    double fluteLength() const;

private:
    bool isRadius(std::string_view name) const;
    PassNames names_;
    CutterOptions radii_;
    double lead_ = 0, tilt_ = 0;
    std::optional<double> surfaceRadius_;
    std::optional<double> fluteLength_;
    machining::Pattern pattern_ = machining::Pattern::OneWay;
};

// "one-way" or "zigzag"; InputError for anything else.
machining::Pattern PatternNamed(std::string_view name);
std::string_view PatternName(machining::Pattern pattern);

// A stepover (finite, > 0) and a scallop height (finite, >= 0), refused with their option's name.
double CheckedStepover(std::string_view name, double stepover);
double CheckedHeight(std::string_view name, double height);

// The sentences for a stepover the passes cannot bridge: they never meet, or only above the
// flute length.
extern const char* const kNeverMeetText;
extern const char* const kAboveFlutesText;
// The sentence of a refusal of the solver's (NeverMeet or AboveFlutes).
const char* RefusalText(machining::Refusal refusal);
// "flat", "corner" or "shank".
std::string_view PartName(machining::Part part);
// The text form's line for passes that meet on the shank.
extern const char* const kOnShankText;
// "gouges: D mm deep at across U, up V", the depth and the deepest point in the pass's frame.
std::string GougeText(const machining::Gouge& gouge);

// The shared paragraphs of the usage texts: the cutter and the pass options.
std::string PassUsage();

}  // namespace calculator
