#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "calculator/input_error.h"
#include "math/geometry/cutter.h"

// The options of every command-line front, read one way.
//
// A command declares its options, reads its arguments, and turns an InputError into the one line
// and exit status every front answers bad input with:
//
//   geometry::Cutter cutter;
//   double depth = 0.01;
//   calculator::CutterOptions cutterOptions;
//   calculator::OptionReader options("scallop", kScallopUsage);
//   options.cutter(cutterOptions);  // --major-radius, --minor-radius, --diameter,
//                                   // --corner-radius and --vector
//   options.number("--depth", depth);
//   options.value("--format", [&](const std::string& name) { format = FormatNamed(name); });
//   try {
//       if (!options.read(args, out)) return 0;  // --help was answered
//       cutter = cutterOptions.cutter();
//   } catch (const calculator::InputError& e) {
//       return calculator::Refuse(e, err);  // "torus-silhouette: ..." and status 2
//   }
//
// with a usage text that takes the shared paragraphs from here:
//
//   const std::string kScallopUsage = "Usage: torus-silhouette scallop [options]\n\n" +
//       calculator::CutterUsage() + calculator::OptionUsage("--depth H", "the depth") + ...;

namespace calculator {

// The status a command exits with after refusing its input.
inline constexpr int kRefusedStatus = 2;

// Writes "torus-silhouette: WHAT" on one line; returns kRefusedStatus.
int Refuse(const std::exception& e, std::ostream& err);

// The shortest digits that read back to the same double, as the fronts write their numbers.
std::string Shortest(double v);

// A finite double written in full, as options take them ("--height 4.876").
double OptionNumber(std::string_view name, std::string_view text);
// A number handed over as a double (the Python module's keywords), refused as OptionNumber
// refuses the text of one that is not finite.
double OptionNumber(std::string_view name, double value);
// "X,Y,Z", each read by OptionNumber.
geometry::Feed OptionVector(std::string_view name, std::string_view text);

// Refuses a feed of 0,0,0: at rest the torus has no silhouette, every section would be left out.
void CheckFeed(const geometry::Feed& V);

// The names the cutter's options go by in a front.
struct CutterNames {
    std::string_view majorRadius, minorRadius, diameter, cornerRadius, vector;
};
inline constexpr CutterNames kCutterOptionNames{"--major-radius", "--minor-radius", "--diameter",
                                                "--corner-radius", "--vector"};

// Whether a diameter with a corner radius of 0, a flat end mill, is a cutter to a front: to the
// sweep and the passes it is; the silhouette curve and its angles are the torus's, which a flat
// end mill has not.
enum class FlatEndMill { Taken, Refused };

// The cutter by its two radii or, as a tool sheet gives it, by diameter and corner radius
// (R = D/2 - r), never both, and its feed vector. What is not given is geometry::kDefaultCutter.
class CutterOptions {
public:
    explicit CutterOptions(const CutterNames& names = kCutterOptionNames) : names_(names) {}

    // Takes one of the four radii options by name, from its text or as a number, or the vector
    // from "X,Y,Z"; false for any other name.
    bool take(std::string_view name, std::string_view text);
    bool take(std::string_view name, double value);
    void setFeed(geometry::Feed V) { feed_ = V; }

    // The cutter given. InputError for a feed of 0,0,0; for diameter and radii together, or one
    // of D and r alone; for a diameter and corner radius no tool has (D not above 0, r below 0
    // or above D/2); and for r = 0 where flat end mills are refused, saying why. The two radii
    // take any numbers.
    geometry::Cutter cutter(FlatEndMill flat = FlatEndMill::Taken) const;
    const CutterNames& names() const { return names_; }

private:
    std::optional<double>* slot(std::string_view name);
    CutterNames names_;
    std::optional<double> major_, minor_, diameter_, corner_;
    geometry::Feed feed_ = geometry::kDefaultCutter.feed();
};

// "  OPTION                   TEXT\n" in the column every usage text lines its options up in;
// a long option takes a line of its own.
std::string OptionUsage(std::string_view option, std::string_view text);
// The cutter's options and the vector, with their defaults.
std::string CutterUsage();
// -o FILE.
std::string OutputUsage();

// How a command words an argument left without its value. curve and angles, whose every option
// takes one, have always said "unknown argument or missing value: ARG" of any last argument.
enum class MissingValue { NeedsAValue, UnknownOrMissing };

class OptionReader {
public:
    // command: the name in "see COMMAND --help" (empty for the program's own options); usage:
    // what --help and -h write.
    OptionReader(std::string_view command, std::string usage,
                 MissingValue missing = MissingValue::NeedsAValue);

    // An option that takes a value, as "--name value" or "--name=value" (a short one, "-o FILE",
    // only the first way); take(value) is called
    // when it comes, and may throw InputError.
    void value(std::string_view name, std::function<void(const std::string&)> take);
    // An option that takes none.
    void flag(std::string_view name, std::function<void()> take);
    void number(std::string_view name, double& to);
    void number(std::string_view name, std::optional<double>& to);
    void cutter(CutterOptions& to);
    // What an argument that is no option (it does not start with '-', or is "-" alone) is
    // handed to, such as a file to read; without it, such an argument is unknown.
    void positional(std::function<void(const std::string&)> take);

    // Reads args in order, each option handed over as it comes. False when --help or -h was
    // answered on `out` and the command has nothing more to do. InputError for an argument that
    // is not UTF-8, unknown, or without its value, or that an option refuses.
    bool read(const std::vector<std::string>& args, std::ostream& out) const;

private:
    struct Option {
        std::string name;
        bool takesValue;
        std::function<void(const std::string&)> take;
    };
    std::string command_, usage_;
    MissingValue missing_;
    std::vector<Option> options_;
    std::function<void(const std::string&)> positional_;
};

}  // namespace calculator
