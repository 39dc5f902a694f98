// Renders the windows of the desktop application into PNG files: the real start on a demo installation
// in a sandbox (with its disks and backup targets), in the light or the dark appearance, then every
// registered shot in the order of its name.
#include "testbed/DesktopDemo.h"
#include "testbed/Sandbox.h"
#include "testbed/screenshots/DemoVolumes.h"
#include "testbed/screenshots/Shots.h"
#include "testbed/screenshots/WindowFrame.h"

#include "desktop/app/ProgramBody.h"
#include "desktop/app/WindowRegistry.h"
#include "desktop/base/LongLivedWindow.h"
#include "desktop/services/DesktopServices.h"
#include "desktop/services/ExternalOpener.h"
#include "gui/ScriptedAnswers.h"
#include "platform/DarkAppearance.h"

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <iostream>

namespace {

int Usage() {
    std::cerr << "usage: tolvaneScreenshots light|dark OUTPUT-FOLDER\n";
    return 2;
}

// Lets the window paint and settle before it is grabbed.
void Settle() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "light") != 0 && std::strcmp(argv[1], "dark") != 0))
        return Usage();
    const bool dark = std::strcmp(argv[1], "dark") == 0;
    const QString folder = QString::fromLocal8Bit(argv[2]);

    TSandbox sandbox;
    BuildDesktopDemo(sandbox);
    sandbox.ApplyToProcess();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    QApplication::setQuitOnLastWindowClosed(false);
    InstallDesktopServices();
    // The system states no preference here (the script runs with an empty settings store); the picture's
    // appearance stands in for the window palette's.
    SetDarkAppearanceFallback([dark] { return dark; });
    SetExternalOpener([](const std::string&) {});
    TScriptedAnswers dialogs;

    int exitCode = 0;
    if (!StartProgram(std::string(TOLVANE_BUNDLE_DIR) + "/Contents/MacOS/Tolvane", exitCode)) {
        std::cerr << "tolvaneScreenshots: the start failed:\n";
        for (const std::string& text : dialogs.Texts())
            std::cerr << "  " << text << '\n';
        return 1;
    }
    for (const std::string& text : dialogs.Texts())
        std::cerr << "tolvaneScreenshots: message at start: " << text << '\n';
    for (TLongLivedWindow* window : LongLivedWindows())
        window->hide();
    // One installation in every picture: its disks and targets are there before the first one.
    InstallDemoVolumes(true);
    StoreDemoTargets();

    QDir().mkpath(folder);
    std::vector<TShot> shots = RegisteredShots();
    std::sort(shots.begin(), shots.end(), [](const TShot& a, const TShot& b) { return a.sName < b.sName; });
    bool ok = true;
    for (const TShot& shot : shots) {
        QWidget* shown = shot.show();
        Settle();
        const QString file =
            folder + QLatin1Char('/') + QString::fromStdString(shot.sName) + QStringLiteral(".png");
        if (!FramedPicture(shown, dark).save(file)) {
            std::cerr << "tolvaneScreenshots: cannot write " << file.toStdString() << '\n';
            ok = false;
        }
        if (shot.done)
            shot.done(shown);
        Settle();
    }
    DestroyLongLivedWindows();
    return ok ? 0 : 1;
}
