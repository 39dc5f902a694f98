// The uninstaller's window, as its own program shows it (always in the default appearance): on an
// installation, and where the worker is already gone.
#include "testbed/screenshots/Shots.h"

#include "uninstaller/Uninstallfrm.h"

#include "platform/SystemRoot.h"

#include <QApplication>
#include <QStyle>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

QWidget* ShowUninstaller(bool bWorkerInstalled) {
    // The uninstaller's process never applies the dark style.
    qApp->setStyleSheet(QString());
    QApplication::setPalette(QApplication::style()->standardPalette());
    const std::string worker = TSystemRoot::Path("/Library/Application Support/Tolvane/tolvaneWorker");
    fs::create_directories(fs::path(worker).parent_path());
    if (bWorkerInstalled)
        std::ofstream(worker) << "worker";
    else
        fs::remove(worker);
    auto* form = new TfrmUninstall();
    form->move(0, 0);
    form->show();
    return form;
}

const TRegisterShot cShots[] = {
    TRegisterShot({"90-Uninstall", [] { return ShowUninstaller(true); }, [](QWidget* w) { delete w; }}),
    TRegisterShot(
        {"91-UninstallWorkerRemoved", [] { return ShowUninstaller(false); }, [](QWidget* w) { delete w; }}),
};

} // namespace
