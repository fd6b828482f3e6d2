/*
 * Turns command-line text into checked values. A command registers callbacks with OptionReader,
 * whose read matches each argument and calls them in argument order; number and cutter register
 * callbacks that parse through OptionNumber or CutterOptions::take. CutterOptions only stores what
 * it is given, and its cutter method checks the combination afterwards, so the order of the
 * options does not matter there. Bad input leaves as an InputError, which Refuse turns into a line
 * and a status.
 */
#include "cli/option_reader.h"

#include <charconv>
#include <cmath>

#include "calculator/utf8.h"

namespace calculator {

std::string Shortest(double v)
{
    char text[32];
    // to_chars writes no terminating zero, so the string is built from the end pointer. The
    // longest shortest form of a double has 24 characters, so the buffer suffices.
    return {text, std::to_chars(text, text + sizeof text, v).ptr};
}

int Refuse(const std::exception& e, std::ostream& err)
{
    err << "torus-silhouette: " << e.what() << '\n';
    return kRefusedStatus;
}

double OptionNumber(std::string_view name, std::string_view text)
{
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The end test refuses trailing text such as "1.5mm". from_chars also accepts "inf" and "nan",
    // hence the finite test.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
        throw InputError(std::string(name) + " takes a number, not '" + std::string(text) + "'");
    return v;
}

double OptionNumber(std::string_view name, double value)
{
    if (!std::isfinite(value))
        throw InputError(std::string(name) + " takes a number, not '" + Shortest(value) + "'");
    return value;
}

geometry::Feed OptionVector(std::string_view name, std::string_view text)
{
    const std::size_t first = text.find(',');
    const std::size_t second = first == text.npos ? text.npos : text.find(',', first + 1);
    // Exactly two commas are required. For "0,0.5,1" they stand at 1 and 5, so the middle piece is
    // 3 characters from position 2. An empty piece is refused by OptionNumber.
    if (second == text.npos || text.find(',', second + 1) != text.npos)
        throw InputError(std::string(name) + " takes X,Y,Z, not '" + std::string(text) + "'");
    return {OptionNumber(name, text.substr(0, first)),
            OptionNumber(name, text.substr(first + 1, second - first - 1)),
            OptionNumber(name, text.substr(second + 1))};
}

void CheckFeed(const geometry::Feed& V)
{
    if (V.x == 0 && V.y == 0 && V.z == 0) throw InputError("the displacement V must not be 0,0,0");
}

// Points into this object, or is null for a name that is not a radius option. The vector is not a
// single double, so the text overload of take handles it before asking here.
std::optional<double>* CutterOptions::slot(std::string_view name)
{
    return name == names_.majorRadius    ? &major_
           : name == names_.minorRadius  ? &minor_
           : name == names_.diameter     ? &diameter_
           : name == names_.cornerRadius ? &corner_
                                         : nullptr;
}

bool CutterOptions::take(std::string_view name, std::string_view text)
{
    if (name == names_.vector) {
        feed_ = OptionVector(name, text);
        return true;
    }
    std::optional<double>* to = slot(name);
    if (to) *to = OptionNumber(name, text);
    return to != nullptr;
}

// The vector has no numeric form, so its name gives false here.
bool CutterOptions::take(std::string_view name, double value)
{
    std::optional<double>* to = slot(name);
    if (to) *to = OptionNumber(name, value);
    return to != nullptr;
}

geometry::Cutter CutterOptions::cutter(FlatEndMill flat) const
{
    geometry::Cutter cutter = geometry::kDefaultCutter;
    // Comes before the radii checks, so a zero feed is the error reported when both are wrong.
    CheckFeed(feed_);
    cutter.setFeed(feed_);
    const std::string D(names_.diameter), r(names_.cornerRadius);
    // One of the pair is enough to enter this branch, so a lone D or r is refused instead of being
    // completed from the default cutter.
    if (diameter_ || corner_) {
        if (major_ || minor_)
            throw InputError("give " + D + " and " + r + ", or the two radii, not both");
        if (!diameter_ || !corner_) throw InputError(D + " and " + r + " go together");
        // A tool sheet's numbers describe a real tool; the two radii keep taking any numbers,
        // as the window does.
        if (!(*diameter_ > 0))
            throw InputError(D + " must be above 0, not " + Shortest(*diameter_));
        if (!(*corner_ >= 0))
            throw InputError(r + " must be at least 0, not " + Shortest(*corner_));
        if (*corner_ == 0 && flat == FlatEndMill::Refused)
            throw InputError(r +
                             " 0 is a flat end mill, which has no torus and so no silhouette "
                             "curve or angles; profile gives its profile");
        // Keeps R from going negative: D = 10 with r = 6 would give R = -1. Equality is allowed
        // and gives R = 0.
        if (*corner_ > *diameter_ / 2)
            throw InputError(r + " " + Shortest(*corner_) + " is more than half the " + D + " " +
                             Shortest(*diameter_) + ": no tool has a corner wider than its radius");
        // D = 10 and r = 2 give R = 3.
        cutter.R = *diameter_ / 2 - *corner_;
        cutter.r = *corner_;
        return cutter;
    }
    // Each radius falls back on its own, so giving only one keeps the default for the other.
    cutter.R = major_.value_or(cutter.R);
    cutter.r = minor_.value_or(cutter.r);
    return cutter;
}

std::string OptionUsage(std::string_view option, std::string_view text)
{
    constexpr std::size_t kColumn = 25;  // where the texts start, after two blanks
    std::string line = "  " + std::string(option);
    // "-o FILE" has 7 characters and gets 18 blanks. An option of 25 or more, such as the 30 of
    // "--diameter D --corner-radius r", puts its text on the next line behind 27 blanks.
    if (option.size() < kColumn)
        line.append(kColumn - option.size(), ' ');
    else
        line += "\n" + std::string(kColumn + 2, ' ');
    return line.append(text) += '\n';
}

std::string CutterUsage()
{
    // The defaults shown are read from the same constant that CutterOptions falls back on, so the
    // two agree.
    const geometry::Cutter& k = geometry::kDefaultCutter;
    return OptionUsage("--major-radius R", "distance from the axis to the tube's centre (default " +
                                               Shortest(k.R) + ")") +
           OptionUsage("--minor-radius r", "radius of the tube (default " + Shortest(k.r) + ")") +
           OptionUsage("--diameter D --corner-radius r",
                       "a bull-nose cutter: R = D/2 - r, 0 < r <= D/2") +
           OptionUsage("--vector X,Y,Z", "the displacement V (default " + Shortest(k.Vx) + "," +
                                             Shortest(k.Vy) + "," + Shortest(k.Vz) + ")");
}

std::string OutputUsage()
{
    return OptionUsage("-o FILE", "write to FILE instead of standard output");
}

OptionReader::OptionReader(std::string_view command, std::string usage, MissingValue missing)
    : command_(command), usage_(std::move(usage)), missing_(missing)
{
}

void OptionReader::value(std::string_view name, std::function<void(const std::string&)> take)
{
    options_.push_back({std::string(name), true, std::move(take)});
}

void OptionReader::flag(std::string_view name, std::function<void()> take)
{
    // Wraps the callback to fit the common signature; the text it receives is ignored.
    options_.push_back({std::string(name), false, [take](const std::string&) { take(); }});
}

void OptionReader::number(std::string_view name, double& to)
{
    // Holds a reference to the target, which must outlive the reader's use, but its own copy of
    // the name. A repeated option overwrites the earlier value.
    value(name, [&to, name = std::string(name)](const std::string& text) {
        to = OptionNumber(name, text);
    });
}

void OptionReader::number(std::string_view name, std::optional<double>& to)
{
    value(name, [&to, name = std::string(name)](const std::string& text) {
        to = OptionNumber(name, text);
    });
}

void OptionReader::cutter(CutterOptions& to)
{
    const CutterNames& n = to.names();
    // Here the name is captured as a view, so the characters behind the cutter's names must stay
    // alive as long as the reader. The result of take can be dropped, since these names are the
    // ones it matches.
    for (std::string_view name :
         {n.majorRadius, n.minorRadius, n.diameter, n.cornerRadius, n.vector})
        value(name, [&to, name](const std::string& text) { to.take(name, text); });
}

void OptionReader::positional(std::function<void(const std::string&)> take)
{
    positional_ = std::move(take);
}

bool OptionReader::read(const std::vector<std::string>& args, std::ostream& out) const
{
    // The whole list is checked before any callback runs, so a malformed argument is refused even
    // when --help comes before it.
    for (std::size_t i = 0; i < args.size(); ++i)
        if (!IsValidUtf8(args[i]))
            throw InputError("argument " + std::to_string(i + 1) + " is not valid UTF-8");
    const auto missing = [&](const std::string& arg) {
        return InputError(missing_ == MissingValue::UnknownOrMissing
                              ? "unknown argument or missing value: " + arg
                              : arg + " needs a value");
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Options ahead of --help have already been handed over by now. After an option that
        // awaits a value, "--help" is consumed as that value and never gets here.
        if (arg == "--help" || arg == "-h") {
            out << usage_;
            return false;
        }
        const Option* found = nullptr;
        std::optional<std::string> value;
        for (const Option& option : options_) {
            if (arg == option.name) {
                found = &option;
                break;
            }
            // For "--depth=0.5" the name has 7 characters, the '=' is at 7 and the value starts at
            // 8. Requiring the '=' there keeps "--depthx=1" from matching, and "--depth=" gives an
            // empty value, which still counts as given.
            if (option.takesValue && option.name.rfind("--", 0) == 0 &&
                arg.size() > option.name.size() &&
                arg.compare(0, option.name.size(), option.name) == 0 &&
                arg[option.name.size()] == '=') {
                found = &option;
                value = arg.substr(option.name.size() + 1);
                break;
            }
        }
        // An unmatched argument with a leading '-' is not passed on, so a mistyped option is
        // reported and not taken for a file.
        if (!found && positional_ && (arg.rfind("-", 0) != 0 || arg == "-")) {
            positional_(arg);
            continue;
        }
        if (!found) {
            if (missing_ == MissingValue::UnknownOrMissing && i + 1 == args.size())
                throw missing(arg);
            throw InputError("unknown argument '" + arg + "' (see " +
                             (command_.empty() ? "" : command_ + " ") + "--help)");
        }
        if (found->takesValue && !value) {
            if (i + 1 >= args.size()) throw missing(arg);
            // Takes the next argument whatever it looks like, so negative numbers work as values;
            // the index moves on so that it is not read again as an option.
            value = args[++i];
        }
        found->take(value.value_or(std::string()));
    }
    return true;
}

}  // namespace calculator
