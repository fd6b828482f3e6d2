#include <QApplication>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "commands/angles/angles_cli.h"
#include "commands/curve/curve_cli.h"
#include "commands/headless/headless_driver.h"
#include "commands/profile/profile_cli.h"
#include "commands/scallop/scallop_cli.h"
#include "commands/sweep/sweep_cli.h"
#include "window/form1.h"
#include "window/quit_after_first_paint.h"

namespace {

bool HasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The command-line fronts write only through the C++ streams (the progress line flushes
    // its own); unsynced, a batch reads and writes in blocks rather than a character at a time.
    if (!args.empty()) std::ios::sync_with_stdio(false);
    if (!args.empty() && args[0] == "--headless")
        return headless::RunHeadless({args.begin() + 1, args.end()}, std::cin, std::cout,
                                     std::cerr);
    if (!args.empty() && args[0] == "angles")
        return angles::RunAngles({args.begin() + 1, args.end()}, std::cout, std::cerr);
    if (!args.empty() && args[0] == "curve")
        return curve::RunCurve({args.begin() + 1, args.end()}, std::cout, std::cerr);
    if (!args.empty() && args[0] == "sweep")
        return sweep::RunSweep({args.begin() + 1, args.end()}, std::cout, std::cerr);
    if (!args.empty() && args[0] == "scallop")
        return scallop::RunScallop({args.begin() + 1, args.end()}, std::cout, std::cerr);
    if (!args.empty() && args[0] == "profile")
        return profile::RunProfile({args.begin() + 1, args.end()}, std::cout, std::cerr);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << headless::kUsage;
        return 0;
    }
    if (!args.empty() && args[0] == "--version") {
        std::cout << "torus-silhouette " TORUS_VERSION "\n";
        return 0;
    }
    // Not in --help: for start-up benchmarks, which time the process up to its first frame.
    const bool quitAfterFirstPaint = args.size() == 1 && args[0] == "--quit-after-first-paint";
    if (!args.empty() && !quitAfterFirstPaint) {
        std::cerr << "torus-silhouette: unknown argument '" << args[0] << "' (see --help)\n";
        return 2;
    }
    if (!HasDisplay()) {
        std::cerr << "torus-silhouette: no display to open the window on; "
                     "use --headless to run without one (see --help)\n";
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName("torus-silhouette");
    QApplication::setApplicationDisplayName(QString::fromUtf8(window::Form1::kTitle));
    window::Form1 window;
    window::QuitAfterFirstPaint quitter;
    if (quitAfterFirstPaint) window.installEventFilter(&quitter);
    window.show();
    return QApplication::exec();
}
