#pragma once

#include "tests/support/ProcessStateCheck.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

// What a windowed test leaves in the application: windows and dialogs that outlive it, and an application
// told to quit, in which every later dialog, menu or chooser would close the moment it opens.
inline std::vector<TStateProbe> QtStateProbes() {
    const auto windows = [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::vector<std::string> names;
        for (const QWidget* widget : QApplication::topLevelWidgets())
            names.push_back(std::string(widget->metaObject()->className()) + " " +
                            widget->objectName().toStdString());
        std::sort(names.begin(), names.end());
        std::string text;
        for (const std::string& name : names)
            text += name + "\n";
        return text;
    };
    const auto eventLoops = [] {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&loop] { loop.exit(1); });
        return std::string(loop.exec() == 1 ? "run" : "end at once: the application was told to quit");
    };
    return {{"the windows", windows}, {"the event loops", eventLoops}};
}
