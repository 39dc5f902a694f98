/*
 * Runs the window tests' fixture. SetUp calls Prepare, which points the process at the sandbox,
 * installs fake VMware and, if asked, a sample machine, installs the desktop services and hooks
 * that record program ends and opened targets. It then calls Start, which starts the program body
 * from the built bundle or from a copy without the dark style sheet. TearDown destroys the
 * windows, undoes each hook, lets the event loops run again and then checks that every scripted
 * dialog answer was used. Helpers find and click controls, read the application log and mount a
 * fake disk.
 */
#include "tests/desktop/support/WindowTest.h"

#include "testbed/FakeVolumeTools.h"
#include "testbed/SampleMachine.h"
#include "tests/support/qt/EventLoopsRunAgain.h"

#include "db/AppDB.h"
#include "desktop/app/ProgramBody.h"
#include "desktop/app/WindowRegistry.h"
#include "desktop/navigation/FocusTree.h"
#include "desktop/services/DesktopServices.h"
#include "desktop/services/ExternalOpener.h"
#include "gui/ProgramEnd.h"
#include "platform/DarkAppearance.h"
#include "platform/EndOfProgram.h"
#include "platform/Notifier.h"
#include "process/ProcessSettings.h"

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

void WindowTest::SetUp() {
    Prepare();
    Start();
}

void WindowTest::Prepare() {
    ResetProcessSettings();
    sandbox.ApplyToProcess();
    sandbox.InstallFakeVmware();
    if (startOptions.bRegisterMachine) {
        const TSampleMachine machine = StandardSampleMachine("Office Desktop");
        const std::string vmx = machine.Write(sandbox.Home() + "/Virtual Machines");
        WriteUserInventory(sandbox.Home(), {InventoryEntryFor(machine, vmx, 1)});
    }
    InstallDesktopServices();
    // The system states no preference (the test main sets an empty settings store), so the appearance
    // comes from the fallback, as it does from the window palette in the program.
    SetDarkAppearanceFallback([this] { return startOptions.bDarkAppearance; });
    // Each exit code is recorded instead of ending the test process, so a test can check how the
    // program asked to end.
    InstallQtProgramEnd([this](int iExitCode) { endings.push_back(iExitCode); });
    SetExternalOpener([this](const std::string& sTarget) { opened.push_back(sTarget); });
}

void WindowTest::Start() {
    std::string executable = BundleExecutable();
    // The copy is used when a test needs the bundle without "Jet.style".
    if (startOptions.bWithoutJetStyle)
        executable = BundleCopyWithoutJetStyle();
    int exitCode = 0;
    // If the start fails, the texts of the dialogs shown so far are printed, since they usually
    // name the failed check.
    ASSERT_TRUE(StartProgram(executable, exitCode)) << testing::PrintToString(dialogs.Texts());
}

// The built bundle's library, resources and Info.plist copied into the sandbox, less the dark style sheet.
std::string WindowTest::BundleCopyWithoutJetStyle() const {
    // TOLVANE_BUNDLE_DIR comes from the build and points at the built bundle.
    const std::string built = std::string(TOLVANE_BUNDLE_DIR) + "/Contents";
    const std::string copy = sandbox.Base() + "/Applications/Tolvane.app/Contents";
    fs::create_directories(copy + "/MacOS");
    fs::copy(built + "/Info.plist", copy + "/Info.plist");
    fs::copy(built + "/Library", copy + "/Library", fs::copy_options::recursive);
    fs::copy(built + "/Resources", copy + "/Resources", fs::copy_options::recursive);
    // The whole resource folder is copied first, and then only the style sheet is removed from the
    // copy.
    fs::remove(copy + "/Resources/Jet.style");
    return copy + "/MacOS/Tolvane";
}

void WindowTest::TearDown() {
    // The windows go first, while the database and the hooks they may still use are in place. The
    // process-wide hooks are cleared next so the next test starts from none.
    DestroyLongLivedWindows();
    TAppDB::disconnectSQLDatabase();
    qApp->setStyleSheet(QString());
    SetExternalOpener(nullptr);
    ResetEndOfProgram();
    SetDarkAppearanceFallback(nullptr);
    TNotifier::Set(nullptr);
    ResetFocusTree();
    ResetProcessSettings();
    // Pending events run before the dialog checks, so questions asked while windows close are
    // counted too.
    LetEventLoopsRunAgain();
    EXPECT_EQ(dialogs.Unscripted(), std::vector<std::string>{}) << "questions without a scripted answer";
    EXPECT_EQ(dialogs.UnusedAnswers(), 0u) << "scripted answers that no question used";
}

std::string WindowTest::BundleExecutable() {
    return std::string(TOLVANE_BUNDLE_DIR) + "/Contents/MacOS/Tolvane";
}

std::string WindowTest::Name(const QWidget* window) {
    return window ? window->objectName().toStdString() : std::string("(none)");
}

bool WindowTest::AppLogHas(const std::string& sMessage) {
    // Each line is the 25-character time stamp " yyyy-mm-dd hh:nn:ss.zzz " and the message.
    std::ifstream log(sUserAppLogPath + sAppLogFileName);
    for (std::string line; std::getline(log, line);)
        if (line.size() > 25 && line.compare(25, std::string::npos, sMessage) == 0)
            return true;
    return false;
}

void WindowTest::MountEmptyDisk(const std::string& sMountPoint) const {
    fs::create_directories(sMountPoint);
    // The fake mount output and the fake df output list the same two devices, so both tools report
    // the disk beside the root.
    InstallFakeVolumeTools(sandbox.Base() + "/tools",
                           "/dev/sda1 on / type ext4 (rw,relatime)\n/dev/sdb1 on " + sMountPoint +
                               " type ext4 (rw,relatime)\n",
                           FakeDfOutput({{"/dev/sda1", 479151816, 123456789, 331234567, "/"},
                                         {"/dev/sdb1", 8000000, 1000, 7999000, sMountPoint}}));
}

void WindowTest::Click(QWidget* window, const char* sName) const {
    QWidget* control = Find(window, sName);
    // Find already throws when the control is missing; this also refuses to click a hidden
    // control, as a person could not.
    if (!control->isVisible())
        throw std::runtime_error(std::string("control ") + sName + " of " + Name(window) + " is not visible");
    QTest::mouseClick(control, Qt::LeftButton);
}

void WindowTest::ClickItem(QAbstractItemView* view, const QModelIndex& index) {
    // An item wider than the view shows only in part; the centre of its whole rectangle may lie outside.
    const QRect shown = view->visualRect(index) & view->viewport()->rect();
    // A person cannot click what does not show; the centre of nothing would be the top left item's.
    if (shown.isEmpty())
        throw std::runtime_error("item (" + std::to_string(index.row()) + ", " +
                                 std::to_string(index.column()) + ") of " + Name(view) + " does not show");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, shown.center());
}

TLongLivedWindow* WindowTest::Visible() const {
    std::vector<TLongLivedWindow*> visible;
    for (TLongLivedWindow* window : LongLivedWindows())
        if (window->isVisible())
            visible.push_back(window);
    // The names of all the visible windows go into the message, so a failure shows what was open
    // instead of just a count.
    if (visible.size() != 1) {
        std::string names;
        for (const TLongLivedWindow* window : visible)
            names += " " + Name(window);
        throw std::runtime_error(std::to_string(visible.size()) + " long-lived windows visible:" + names);
    }
    return visible.front();
}
