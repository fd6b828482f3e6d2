#pragma once

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

// What both fuzz targets assert: a broken invariant aborts, so that libFuzzer keeps the input.
inline void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// "inf" or "nan" in any spelling: what a non-finite number would look like in a text.
inline bool HasInfOrNan(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text.find("inf") != std::string::npos || text.find("nan") != std::string::npos;
}
