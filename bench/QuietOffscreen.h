#pragma once

#include <QString>
#include <QtGlobal>

// Qt's offscreen platform cannot raise a window and warns on every raise, once per round of a window's
// benchmark: those lines are dropped so the output keeps to the figures; every other message goes on to
// the handler installed before.
inline void DropOffscreenRaiseWarnings() {
    static QtMessageHandler previous = nullptr;
    previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (type == QtWarningMsg && text == QLatin1String("This plugin does not support raise()"))
                return;
            previous(type, context, text);
        });
}
