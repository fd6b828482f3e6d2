#include <algorithm>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "commands/angles/angles_cli.h"
#include "commands/curve/curve_cli.h"
#include "commands/cut/cut_cli.h"
#include "commands/headless/headless_driver.h"
#include "commands/profile/profile_cli.h"
#include "commands/scallop/scallop_cli.h"
#include "commands/sweep/sweep_cli.h"
#include "io/standard_output.h"
#include "open_window.h"

namespace {

using Arguments = std::vector<std::string>;

std::string Usage();

int Headless(const Arguments& args, std::ostream& out)
{
    return headless::RunHeadless(args, std::cin, out, std::cerr, Usage());
}

// A command line on the process's standard output and error.
template <int (*Run)(const Arguments&, std::ostream&, std::ostream&)>
int OnStandardStreams(const Arguments& args, std::ostream& out)
{
    return Run(args, out, std::cerr);
}

// What the first argument names, in the order --help lists them: the entry, which takes the
// arguments after the name and standard output, and the line --help gives it after
// "torus-silhouette ".
struct Command {
    std::string_view name;
    int (*run)(const Arguments& args, std::ostream& out);
    std::string_view usage;
};

constexpr Command kCommands[] = {
    {"--headless", Headless,
     "[--headless [--decimal-separator SEP]\n"
     "                         [--set FIELD=TEXT | --press BUTTON]... | --batch [--jobs N]]"},
    {"curve", OnStandardStreams<curve::RunCurve>, "curve [options]    (see curve --help)"},
    {"angles", OnStandardStreams<angles::RunAngles>,
     "angles --height Y [options]    (see angles --help)"},
    {"sweep", OnStandardStreams<sweep::RunSweep>, "sweep FILE [options]    (see sweep --help)"},
    {"scallop", OnStandardStreams<scallop::RunScallop>,
     "scallop (--stepover S | --height H) [options]    (see scallop --help)"},
    {"profile", OnStandardStreams<profile::RunProfile>,
     "profile [options]    (see profile --help)"},
    {"cut", OnStandardStreams<cut::RunCut>, "cut FILE [options]    (see cut --help)"},
};

// The program's help: a line for each command, then what its own options do.
std::string Usage()
{
    std::string usage;
    for (const Command& command : kCommands)
        usage.append(usage.empty() ? "Usage: " : "       ")
            .append("torus-silhouette ")
            .append(command.usage) += '\n';
    return usage + headless::kOptionsUsage;
}

// What a command printed must have reached standard output: a failed write (a full disk, a
// closed pipe) is said once, with the system's reason, and the status is never 0.
int Reached(int status, std::ostream& out)
{
    if (!calculator::OutputReached(out, std::cerr) && status == 0) return 1;
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    const Arguments args(argv + 1, argv + argc);
    // The command-line fronts write only through the C++ streams (the progress line flushes
    // its own); unsynced, a batch reads in blocks rather than a character at a time. Standard
    // output is the program's own stream, which keeps the reason of a failed write.
    if (!args.empty()) std::ios::sync_with_stdio(false);
    calculator::StandardOutput standardOutput;
    std::ostream& out = standardOutput.stream();
    if (!args.empty()) {
        const auto command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                          [&](const Command& c) { return c.name == args[0]; });
        if (command != std::end(kCommands))
            return Reached(command->run({args.begin() + 1, args.end()}, out), out);
    }
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        out << Usage();
        return Reached(0, out);
    }
    if (!args.empty() && args[0] == "--version") {
        out << "torus-silhouette " TORUS_VERSION "\n";
        return Reached(0, out);
    }
    // Not in --help: for start-up benchmarks, which time the process up to its first frame.
    const bool quitAfterFirstPaint = args.size() == 1 && args[0] == "--quit-after-first-paint";
    if (!args.empty() && !quitAfterFirstPaint) {
        std::cerr << "torus-silhouette: unknown argument '" << args[0] << "' (see --help)\n";
        return 2;
    }
    return OpenWindow(argc, argv, quitAfterFirstPaint);
}
