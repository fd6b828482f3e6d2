/*
 * Collects the options that describe a cutter and its passes, and words the related messages. Text
 * and numbers meet in the numeric take, which checks each value as it arrives; CutterOptions keeps
 * the radii. Checks that involve several values wait for cutter and fluteLength, since the options
 * may come in any order. The remaining functions check single numbers or turn results into text.
 */
#include "cli/pass_options.h"

#include <cmath>

namespace calculator {

namespace {

double CheckedAngle(std::string_view name, double degrees)
{
    // Both ends are excluded: 89.9 passes, 90 and -90 do not.
    if (!(std::fabs(degrees) < 90))
        throw InputError(std::string(name) + " must lie within (-90, 90) degrees, not " +
                         Shortest(degrees));
    return degrees;
}

}  // namespace

bool PassOptions::isRadius(std::string_view name) const
{
    const CutterNames& n = names_.cutter;
    return name == n.majorRadius || name == n.minorRadius || name == n.diameter ||
           name == n.cornerRadius;
}

void PassOptions::addTo(OptionReader& reader)
{
    const CutterNames& n = names_.cutter;
    // The callbacks hold this object's address, so it must stay in place while the reader is used.
    // The vector is not registered, so the reader does not know it through this call.
    for (std::string_view name :
         {n.majorRadius, n.minorRadius, n.diameter, n.cornerRadius, names_.fluteLength, names_.lead,
          names_.tilt, names_.surfaceRadius, names_.pattern})
        reader.value(name, [this, name](const std::string& text) { take(name, text); });
}

bool PassOptions::take(std::string_view name, std::string_view text)
{
    // Has to come before the numeric options, because a pattern's text is not a number.
    if (name == names_.pattern) {
        pattern_ = PatternNamed(text);
        return true;
    }
    if (isRadius(name)) return radii_.take(name, text);
    // The name is tested before the text is parsed, so an unknown name gives false and not a
    // complaint about its value.
    if (name == names_.lead || name == names_.tilt || name == names_.surfaceRadius ||
        name == names_.fluteLength)
        return take(name, OptionNumber(name, text));
    return false;
}

bool PassOptions::take(std::string_view name, double value)
{
    if (isRadius(name)) return radii_.take(name, value);
    // The pattern's name also ends here: it has no numeric form.
    if (name != names_.lead && name != names_.tilt && name != names_.surfaceRadius &&
        name != names_.fluteLength)
        return false;
    // Callers with a double reach this directly, so NaN and infinity must be refused here; a value
    // from the text overload merely passes the test twice.
    value = OptionNumber(name, value);
    if (name == names_.fluteLength) {
        if (!(value > 0)) throw InputError(std::string(name) + " takes a length above 0");
        fluteLength_ = value;
    } else if (name == names_.lead)
        lead_ = CheckedAngle(name, value);
    else if (name == names_.tilt)
        tilt_ = CheckedAngle(name, value);
    else {
        if (value == 0)
            throw InputError(std::string(name) +
                             " must not be 0 (leave it out for a flat surface)");
        // The sign is kept, since it tells a convex surface from a concave one.
        surfaceRadius_ = value;
    }
    return true;
}

machining::Cutter PassOptions::cutter() const
{
    // Uses the default that accepts flat end mills, so r = 0 gets through.
    const geometry::Cutter k = radii_.cutter();
    // CutterOptions leaves the two radii unchecked, so the limits are applied here. R = 0 with r =
    // 5 passes, R = -1 with r = 5 does not, and the sum rules out a cutter with both at 0.
    if (!(k.R >= 0) || !(k.r >= 0) || !(k.R + k.r > 0))
        throw InputError("the cutter needs R >= 0, r >= 0 and R + r > 0, not R = " + Shortest(k.R) +
                         ", r = " + Shortest(k.r));
    return k;
}

double PassOptions::fluteLength() const
{
    // Going through cutter() means bad radii are refused before any length is worked out from
    // them.
    const machining::Cutter k = cutter();
    // Twice the diameter, as the diameter is 2 * (R + r): R = 3 and r = 2 give 20.
    if (!fluteLength_) return 4 * (k.R + k.r);
    // Compared here and not in take, because the corner radius may be given after the flute
    // length. A length equal to r is accepted.
    if (!(*fluteLength_ >= k.r))
        throw InputError(std::string(names_.fluteLength) + " is shorter than the corner radius");
    return *fluteLength_;
}

machining::Pose PassOptions::pose() const { return {lead_, tilt_}; }

// An empty surface radius stands for a flat surface.
machining::Passes PassOptions::passes() const { return {pattern_, surfaceRadius_}; }

machining::Pattern PatternNamed(std::string_view name)
{
    // The match is exact, so other capitals or spacing are refused.
    if (name == "one-way") return machining::Pattern::OneWay;
    if (name == "zigzag") return machining::Pattern::Zigzag;
    throw InputError("unknown pattern '" + std::string(name) + "' (one-way or zigzag)");
}

std::string_view PatternName(machining::Pattern pattern)
{
    return pattern == machining::Pattern::Zigzag ? "zigzag" : "one-way";
}

double CheckedStepover(std::string_view name, double stepover)
{
    // Refuses NaN and infinity first; the comparison below would let positive infinity through.
    stepover = OptionNumber(name, stepover);
    if (!(stepover > 0))
        throw InputError(std::string(name) + " must be above 0, not " + Shortest(stepover));
    return stepover;
}

double CheckedHeight(std::string_view name, double height)
{
    height = OptionNumber(name, height);
    // Unlike the stepover, a height of 0 is accepted.
    if (!(height >= 0))
        throw InputError(std::string(name) + " must not be below 0, not " + Shortest(height));
    return height;
}

// The header's extern declaration gives this constant external linkage; a const at namespace scope
// would otherwise be local to its source file.
const char* const kNeverMeetText =
    "the stepover is wider than the cutter can bridge: the passes' profiles never meet";

const char* const kAboveFlutesText =
    "the stepover is wider than the cutter can bridge: the passes' profiles would meet only on "
    "the shank above the flute length";

const char* RefusalText(machining::Refusal refusal)
{
    // Any refusal other than AboveFlutes gets the never-meet sentence.
    return refusal == machining::Refusal::AboveFlutes ? kAboveFlutesText : kNeverMeetText;
}

std::string_view PartName(machining::Part part)
{
    switch (part) {
    case machining::Part::Flat:
        return "flat";
    case machining::Part::Corner:
        return "corner";
    case machining::Part::Shank:
        // Leaves the switch for the return below, which also gives every path a result.
        break;
    }
    return "shank";
}

const char* const kOnShankText =
    "on shank: the passes meet on the shank, a wall between them rather than a scallop";

std::string GougeText(const machining::Gouge& gouge)
{
    return "gouges: " + Shortest(gouge.depth) + " mm deep at across " +
           Shortest(gouge.where.across) + ", up " + Shortest(gouge.where.up);
}

std::string PassUsage()
{
    // The defaults quoted come from the cutter that PassOptions falls back on when no radius is
    // given.
    const geometry::Cutter& k = geometry::kDefaultCutter;
    return OptionUsage("--major-radius R",
                       "the flat end's radius, R >= 0 (default " + Shortest(k.R) + ")") +
           OptionUsage(
               "--minor-radius r",
               "the corner radius, r >= 0 (0: a flat end mill; default " + Shortest(k.r) + ")") +
           OptionUsage("--diameter D --corner-radius r", "as a tool sheet gives it: R = D/2 - r") +
           OptionUsage("--flute-length F",
                       "the shank's top above the tip, F >= r (default: twice the diameter)") +
           OptionUsage("--lead L",
                       "the axis leans toward the feed, degrees in (-90, 90) (default 0)") +
           OptionUsage("--tilt T",
                       "the axis leans across the feed, degrees in (-90, 90) (default 0)") +
           OptionUsage("--surface-radius RHO",
                       "a cylinder along the feed: convex above 0, concave below (default flat)") +
           OptionUsage("--pattern P", "one-way or zigzag (default one-way)");
}

}  // namespace calculator
