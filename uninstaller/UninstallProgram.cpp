#include "uninstaller/UninstallProgram.h"

#include "uninstaller/Uninstallfrm.h"

#include "gui/ProgramEnd.h"
#include "gui/WindowPlacement.h"
#include "platform/RunningExecutable.h"
#include "process/ProcessSettings.h"
#include "rights/TrustedProgram.h"
#include "util/FileSystem.h"

#include <QApplication>
#include <optional>

int RunTolvaneUninstall(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TolvaneUninstall"));
    QApplication::setQuitOnLastWindowClosed(false);
    // The start-up checks run at the first show, before the event loop: an end asked for there is kept.
    std::optional<int> ended;
    InstallQtProgramEnd([&ended](int iExitCode) { ended = iExitCode; });
    // The program sits in <bundle>/Contents/MacOS; its picture in <bundle>/Contents/Resources.
    const std::string executable = RunningExecutablePath();
    if (!executable.empty())
        sAppResourcesPath = ExtractFilePath(executable) + "../Resources/";
    // Root starts the service tool: it is checked at every start and started from the checked file.
    RequireTrustedPrograms();
    TfrmUninstall form;
    ShowCentred(&form);
    if (ended)
        return *ended;
    return QApplication::exec();
}
