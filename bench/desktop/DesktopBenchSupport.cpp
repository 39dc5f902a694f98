/*
 * Sets up the process shared by the desktop benchmarks. The constructor sets the environment,
 * builds the sandbox with one machine and its database, creates the QApplication, stubs the
 * dark-mode query, the external opener and the dialogs, and connects to the database so a
 * benchmark can fill it. Start then closes that connection and runs the desktop's start-up, hiding
 * every long-lived window. The destructor tears these down in reverse order.
 */
#include "bench/desktop/DesktopBenchSupport.h"

#include "bench/BenchSupport.h"
#include "bench/QuietOffscreen.h"

#include "testbed/SampleMachine.h"

#include "db/AppDB.h"
#include "desktop/app/ProgramBody.h"
#include "desktop/app/WindowRegistry.h"
#include "desktop/base/LongLivedWindow.h"
#include "desktop/services/DesktopServices.h"
#include "desktop/services/ExternalOpener.h"
#include "gui/ScriptedAnswers.h"
#include "platform/DarkAppearance.h"
#include "process/ProcessSettings.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// These are kept at file scope so they outlive the constructor. The destructor releases the
// dialogs before the application.
std::unique_ptr<QApplication> gApplication;
std::unique_ptr<TScriptedAnswers> gDialogs;

} // namespace

TDesktopBench::TDesktopBench(int& argc, char** argv) {
    // These are set before the QApplication is constructed, since Qt picks its platform when the
    // application is created.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    DropOffscreenPlatformWarnings();
    qputenv("GSETTINGS_BACKEND", "memory");
    m_sandbox.ApplyToProcess();
    m_sandbox.InstallFakeVmware();
    const TSampleMachine machine = StandardSampleMachine("Office Desktop");
    const std::string vmx = machine.Write(m_sandbox.Home() + "/Virtual Machines");
    WriteUserInventory(m_sandbox.Home(), {InventoryEntryFor(machine, vmx, 1)});
    m_sandbox.CreateDatabase(4);
    gApplication = std::make_unique<QApplication>(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    InstallDesktopServices();
    SetDarkAppearanceFallback([] { return false; });
    SetExternalOpener([](const std::string&) {});
    gDialogs = std::make_unique<TScriptedAnswers>();
    // The core routines that fill the sandbox write where the desktop application will.
    sUserAppSupportPath = m_sandbox.UserAppSupportPath();
    TAppDB::connectToSQLDatabase();
}

TDesktopBench::~TDesktopBench() {
    DestroyLongLivedWindows();
    TAppDB::disconnectSQLDatabase();
    gDialogs.reset();
    gApplication.reset();
}

void TDesktopBench::Start() {
    TAppDB::disconnectSQLDatabase();
    int exitCode = 0;
    Check(StartProgram(std::string(TOLVANE_BUNDLE_DIR) + "/Contents/MacOS/Tolvane", exitCode),
          "the desktop did not start");
    // Start-up may show long-lived windows; hiding them all lets each benchmark show only the
    // window it measures.
    for (TLongLivedWindow* window : LongLivedWindows())
        window->hide();
}

double CpuSeconds(const std::function<void()>& f) {
    timespec t0{}, t1{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t0);
    f();
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t1);
    // A negative nanosecond difference still gives the right total: from 1.9 s to 2.1 s it is (2 -
    // 1) + (0.1 - 0.9) = 0.2 s.
    return static_cast<double>(t1.tv_sec - t0.tv_sec) + static_cast<double>(t1.tv_nsec - t0.tv_nsec) / 1e9;
}
