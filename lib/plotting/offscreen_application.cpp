#include "plotting/offscreen_application.h"

#include <stdlib.h>  // mkdtemp

#include <filesystem>
#include <system_error>

namespace plotting {

OffscreenApplication::OffscreenApplication()
{
    if (QGuiApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // mkdtemp makes it readable by this user alone, as a runtime folder must be. Where it
        // cannot, Qt's own warning says what is wrong.
        std::error_code ec;
        std::string folder =
            (std::filesystem::temp_directory_path(ec) / "torus-silhouette-XXXXXX").string();
        if (!ec && mkdtemp(folder.data())) {
            runtimeFolder_ = folder;
            qputenv("XDG_RUNTIME_DIR", runtimeFolder_.c_str());
        }
    }
    static int argc = 1;
    static char name[] = "torus-silhouette";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QGuiApplication>(argc, argv);
}

OffscreenApplication::~OffscreenApplication()
{
    app_.reset();
    if (runtimeFolder_.empty()) return;
    qunsetenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    std::filesystem::remove_all(runtimeFolder_, ec);
}

}  // namespace plotting
