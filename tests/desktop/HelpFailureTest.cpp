// Help that cannot be opened says so: every "?" button and every item of the Help menu shows and logs why
// the system's opener did not open the page.
#include "tests/desktop/support/WindowTest.h"
#include "tests/support/TestSupport.h"

#include "desktop/app/WindowRegistry.h"
#include "desktop/mainwindow/VMBackupStartfrm.h"
#include "desktop/services/ExternalOpener.h"
#include "util/StringUtil.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <filesystem>
#include <functional>
#include <utility>

namespace {

// Every page address the tests expect starts with this; the last test expects its documentation
// page to be the one passed to the opener.
const std::string cSite = "https://www.tolvane.com/";

class HelpFailureTest : public WindowTest {
protected:
    TTempDir dir;

    // Every way to a page of the product: the "?" of each window that has one and the Help menu's items.
    std::vector<std::pair<std::string, std::function<void()>>> HelpClicks() {
        // Each entry pairs a name for SCOPED_TRACE with a click; the lambdas capture the window
        // pointer and the fixture, so they stay valid only while the fixture's windows live.
        std::vector<std::pair<std::string, std::function<void()>>> clicks;
        // Only long-lived windows that own a child named "HelpBtn" count; the click shows the
        // window first, so the button is clicked on a window that is on screen.
        for (TLongLivedWindow* window : LongLivedWindows())
            if (window->findChild<QWidget*>(QStringLiteral("HelpBtn")))
                clicks.emplace_back(Name(window), [this, window] {
                    window->ShowWindow();
                    Click(window, "HelpBtn");
                });
        // The three Help items are actions of the main window, so they are triggered rather than
        // clicked.
        for (const char* item : {"macTolvaneHelpMenuItem", "macHomeMenuItem", "macSupportForumMenuItem"})
            clicks.emplace_back(item, [this, item] { Find<QAction>(frmVMBackupStart, item)->trigger(); });
        return clicks;
    }
    // Writes a shell script with the given body into the fixture's temporary folder and returns
    // its path, to be passed to OpenerProgramHandler as the opener.
    std::string Opener(const char* sName, const std::string& sBody) {
        const std::string path = dir.File(sName);
        WriteScript(path, "#!/bin/sh\n" + sBody);
        return path;
    }
    // True while an object named "OpenerWatch" is a child of the application; the last test waits
    // for it to disappear before reading what the opener wrote.
    static bool Watching() { return qApp->findChild<QObject*>(QStringLiteral("OpenerWatch")) != nullptr; }
    // Exactly one dialog per click, with the same text in the application log.
    static void ExpectFailure(const std::vector<std::string>& shown, const std::string& sEnd) {
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(StartsWith(shown[0], "Unable to open \"https://")) << shown[0];
        EXPECT_TRUE(EndsWith(shown[0], sEnd)) << shown[0];
        EXPECT_TRUE(AppLogHas(shown[0])) << shown[0];
    }
};

TEST_F(HelpFailureTest, WithoutAnOpenerEveryHelpShowsAndLogsWhy) {
    SetExternalOpener(OpenerProgramHandler(""));
    const auto clicks = HelpClicks();
    // Ten ways in: the three Help items plus seven windows that have a "?" button.
    EXPECT_EQ(clicks.size(), 10u);
    for (const auto& [name, click] : clicks) {
        SCOPED_TRACE(name);
        dialogs.Clear();
        click();
        ExpectFailure(dialogs.Texts(), "\": no program to open it was found.");
    }
}

TEST_F(HelpFailureTest, AnOpenerThatFailsIsShownAndLoggedAndOneThatOpensIsNot) {
    const std::string failing = Opener("failing-opener", "exit 3\n");
    SetExternalOpener(OpenerProgramHandler(failing));
    for (const auto& [name, click] : HelpClicks()) {
        SCOPED_TRACE(name);
        dialogs.Clear();
        click();
        // The failure message can arrive after the click returns, so this waits up to a minute for
        // it.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !dialogs.Texts().empty(); }, 60000));
        ExpectFailure(dialogs.Texts(), failing + " ended with exit code 3.");
    }

    const std::string record = dir.File("opened");
    // The opener writes its first argument, without a newline, into the record file, so the file
    // holds exactly the address it was asked to open.
    SetExternalOpener(OpenerProgramHandler(Opener("opener", "printf '%s' \"$1\" > '" + record + "'\n")));
    dialogs.Clear();
    Find<QAction>(frmVMBackupStart, "macTolvaneHelpMenuItem")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([] { return !Watching(); }, 60000));
    EXPECT_EQ(ReadFileText(record), cSite + "documentation/");
    // A page that opens shows no dialog.
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{});
}

} // namespace
