// A program linked against the same libraries as the calculator that does no work: the baseline
// for the headless driver's start-up.
#include <QtGlobal>
#include <cstdio>

int main()
{
    // One call into Qt keeps the library loaded even where the linker drops unused ones.
    std::printf("{\"qt\": \"%s\"}\n", qVersion());
    return 0;
}
