#include <iostream>

#include "open_window.h"

// A build without the window (TORUS_BUILD_WINDOW=OFF) has the command lines only.
int OpenWindow(int, char**, bool)
{
    std::cerr << "torus-silhouette: this build has no window (made without Qt); "
                 "use --headless or a command (see --help)\n";
    return 2;
}
