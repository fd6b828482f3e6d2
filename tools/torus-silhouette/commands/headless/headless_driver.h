#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace headless {

// The headless front: applies --set and --press arguments in order to one session and writes the
// events and final fields as one JSON document; with --batch, one line per scenario read from
// `in`. --help writes `usage`: the program's, which lists the commands beside these options.
// Returns the process's exit status.
int RunHeadless(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err, const std::string& usage);

// The decimal separator of the user's locale, as the C library resolves LC_ALL, LC_NUMERIC, LANG.
std::string LocaleDecimalSeparator();

// The program's options in its help, after the lines of its synopsis: the window, --headless
// and --batch, --help and --version.
extern const char* const kOptionsUsage;

}  // namespace headless
