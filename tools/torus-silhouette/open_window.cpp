/*
 * Opens the calculator window in a QApplication and runs its event loop, or reports in one line
 * that there is no display.
 */
#include "open_window.h"

#include <QApplication>
#include <cstdlib>
#include <iostream>

#include "window/form1.h"
#include "window/quit_after_first_paint.h"

namespace {

// A variable that is set but empty counts as absent.
bool HasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

}  // namespace

int OpenWindow(int argc, char** argv, bool quitAfterFirstPaint)
{
    // Checked first because QApplication aborts the process when it cannot load a platform
    // plug-in, leaving no status to return.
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
