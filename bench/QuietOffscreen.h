#pragma once

#include <QString>
#include <QtGlobal>

// Qt's offscreen platform cannot raise a window or pass on its size hints and warns each time, once per
// round of a window's benchmark: those lines are dropped so the output keeps to the figures; every other
// message goes on to the handler installed before.
inline void DropOffscreenPlatformWarnings() {
    static QtMessageHandler previous = nullptr;
    previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (type == QtWarningMsg && text.startsWith(QLatin1String("This plugin does not support ")))
                return;
            previous(type, context, text);
        });
}
