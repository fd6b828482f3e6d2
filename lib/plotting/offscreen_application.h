#pragma once

#include <QGuiApplication>
#include <memory>
#include <string>

namespace plotting {

// The GUI application a plot needs for its text, on no screen; nothing when one exists already.
// A process without a runtime folder (run as root, from cron, in CI) gets a private one for the
// application's life: Qt looks for one while it starts and would otherwise warn on standard
// error and make one in the temporary folder that stays behind.
class OffscreenApplication {
public:
    OffscreenApplication();
    ~OffscreenApplication();
    OffscreenApplication(const OffscreenApplication&) = delete;
    OffscreenApplication& operator=(const OffscreenApplication&) = delete;

private:
    std::string runtimeFolder_;  // the one made here, removed with the application
    std::unique_ptr<QGuiApplication> app_;
};

}  // namespace plotting
