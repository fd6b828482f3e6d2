/*
 * Picks a mode from the first argument alone: --headless hands the remaining arguments to the
 * headless driver and returns its status, while help and version print to standard output and
 * return 0.
 */
#include <iostream>
#include <string>
#include <vector>

#include "ui/headless_driver.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--headless")
        return ui::RunHeadless({args.begin() + 1, args.end()}, std::cout, std::cerr);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << ui::kUsage;
        return 0;
    }
    if (!args.empty() && args[0] == "--version") {
        std::cout << "torus-silhouette " TORUS_VERSION "\n";
        return 0;
    }
    std::cerr << "torus-silhouette: unknown argument '" << args.at(0) << "' (see --help)\n";
    return 2;
}
