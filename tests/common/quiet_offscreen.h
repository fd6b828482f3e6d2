#pragma once

#include <QtGlobal>

// The offscreen platform warns on every message box that it cannot propagate size hints; the
// warning says nothing about this program, and Qt Test stops printing after too many of them.
inline void SilenceOffscreenSizeHintWarnings()
{
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (message.contains("propagateSizeHints")) return;
            if (previous) previous(type, context, message);
        });
}
