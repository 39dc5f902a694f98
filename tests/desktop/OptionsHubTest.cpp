/*
 * Tests the Options window as a hub of navigation buttons. Each button shows its window in the
 * Options window's current place, and that window's ShowAll button brings Options back in the same
 * place. Each such move appends one old-to-new entry to FocusTree. Back and Forward step
 * FocusIndex along that list without adding entries, and each window is shown at its own
 * remembered position. The WindowTest fixture supplies the clicks, the visible window, the widget
 * lookup and the list of opened documents; the final test checks the light appearance's named
 * styles.
 */
#include "tests/desktop/support/WindowTest.h"

#include "desktop/app/WindowRegistry.h"
#include "desktop/base/NavigableWindow.h"
#include "desktop/mainwindow/VMBackupStartfrm.h"
#include "desktop/mainwindow/VMOptionsfrm.h"
#include "desktop/navigation/FocusTree.h"
#include "desktop/widgets/NamedStyles.h"

#include <QFrame>
#include <QToolButton>

namespace {

// The object name of a button in the Options window and the window type that button must show.
struct TOptionsMove {
    const char* button;
    TfrmType target;
};

const TOptionsMove cOptionsMoves[] = {
    {"AddVMsBtn", C_frmVMBackupHome},
    {"BackupJobsBtn", C_frmVMBackupJobs},
    {"BackupTargetsBtn", C_frmVMBackupTargets},
    {"SchedulesBtn", C_frmVMBackupSchedules},
    {"BackupArchiveBtn", C_frmVMBackupArchive},
    {"BackupLogBtn", C_frmVMBackupLog},
    {"EmailSettingsBtn", C_frmVMBackupEmailSettings},
};

// The last entry of the history as "old>new".
std::string LastMove() {
    // Returns "none" when the history is empty, so a comparison with Move() fails readably instead
    // of reading past the end.
    if (FocusTree.empty())
        return "none";
    return std::to_string(FocusTree.back().old) + ">" + std::to_string(FocusTree.back().new_);
}

// Same "old>new" format as LastMove, so expected and actual entries compare as strings and print
// readably on failure.
std::string Move(TfrmType old, TfrmType new_) {
    return std::to_string(old) + ">" + std::to_string(new_);
}

class OptionsHubTest : public WindowTest {
protected:
    // Both helpers ask the registry every time, so a test compares against the live window for
    // each type.
    TLongLivedWindow* Options() const { return WindowForType(C_frmVMOptions); }
    TLongLivedWindow* Window(TfrmType type) const { return WindowForType(type); }
};

// The opening ShowAll adds entry one. Each of the seven buttons then adds two entries, out and
// back, so the history ends with 1 + 2 * 7 = 15.
TEST_F(OptionsHubTest, EveryButtonMovesToItsWindowInTheOptionsPlaceAndShowAllComesBack) {
    Click(frmVMBackupStart, "ShowAllBtn");
    ASSERT_EQ(Visible(), Options());
    EXPECT_EQ(LastMove(), Move(C_frmVMBackupHome, C_frmVMOptions));

    int step = 0;
    for (const TOptionsMove& move : cOptionsMoves) {
        SCOPED_TRACE(move.button);
        // The user has moved the Options window; the next window takes that place.
        const QPoint place(40 + 20 * step, 30 + 10 * step);
        ++step;
        Options()->move(place);
        Click(Options(), move.button);
        TLongLivedWindow* shown = Visible();
        EXPECT_EQ(shown, Window(move.target));
        // The target window must open exactly where Options was, and Options must return there
        // afterwards.
        EXPECT_EQ(shown->pos(), place);
        EXPECT_EQ(LastMove(), Move(C_frmVMOptions, move.target));

        Click(shown, "ShowAllBtn");
        EXPECT_EQ(Visible(), Options());
        EXPECT_EQ(Options()->pos(), place);
        EXPECT_EQ(LastMove(), Move(move.target, C_frmVMOptions));
    }
    EXPECT_EQ(FocusTree.size(), 1 + 2 * std::size(cOptionsMoves));
    // Navigation alone must not open any outside document.
    EXPECT_TRUE(opened.empty());
}

// ShowAll inside Options is a no-op that records no entry. Help records one opened document and
// also leaves the window and the history alone.
TEST_F(OptionsHubTest, ShowAllDoesNothingInOptionsAndHelpOpensTheDocumentation) {
    Click(frmVMBackupStart, "ShowAllBtn");
    Click(Options(), "ShowAllBtn");
    EXPECT_EQ(Visible(), Options());
    EXPECT_EQ(FocusTree.size(), 1u);

    Click(Options(), "HelpBtn");
    EXPECT_EQ(Visible(), Options());
    EXPECT_EQ(FocusTree.size(), 1u);
    EXPECT_EQ(opened, std::vector<std::string>{"https://www.tolvane.com/documentation/"});
}

// Three entries are built: start to Options, Options to jobs, and jobs to Options. Back, Back,
// Forward and a blocked Forward then move FocusIndex 1, 0, 1, 1. Two more Backs reach -1 and the
// start window, and none of these steps adds an entry.
TEST_F(OptionsHubTest, BackAndForwardShowTheWindowsAtTheirOwnPlaces) {
    TLongLivedWindow* jobs = Window(C_frmVMBackupJobs);
    Click(frmVMBackupStart, "ShowAllBtn");
    Click(Options(), "BackupJobsBtn");
    jobs->move(300, 200);
    Click(jobs, "ShowAllBtn");
    // ShowAll from jobs placed Options at the jobs window's place. Options is then moved, so Back
    // must use each window's own position rather than copying the caller's.
    EXPECT_EQ(Options()->pos(), QPoint(300, 200));
    Options()->move(50, 60);

    Click(Options(), "BackImg"); // runs the entry jobs to Options: the jobs window at its own place
    EXPECT_EQ(Visible(), jobs);
    EXPECT_EQ(jobs->pos(), QPoint(300, 200));
    EXPECT_EQ(FocusIndex, 1);

    Click(jobs, "BackImg");
    EXPECT_EQ(Visible(), Options());
    // Options returns at (50, 60), where it was left, not at the jobs window's (300, 200).
    EXPECT_EQ(Options()->pos(), QPoint(50, 60));
    EXPECT_EQ(FocusIndex, 0);

    Click(Options(), "FwdImg");
    EXPECT_EQ(Visible(), jobs);
    EXPECT_EQ(FocusIndex, 1);

    Click(jobs, "FwdImg"); // nothing after: stays
    EXPECT_EQ(Visible(), jobs);
    EXPECT_EQ(FocusIndex, 1);

    Click(jobs, "BackImg");
    Click(Options(), "BackImg");
    EXPECT_EQ(Visible(), frmVMBackupStart);
    EXPECT_EQ(FocusIndex, -1);
    EXPECT_EQ(FocusTree.size(), 3u);
}

// The log window is visited and left twice, so the current entry runs from Options to log while
// Options is the window being shown.
TEST_F(OptionsHubTest, BackThatShowsTheCallerItselfLeavesItShown) {
    TLongLivedWindow* log = Window(C_frmVMBackupLog);
    Click(frmVMBackupStart, "ShowAllBtn");
    Click(Options(), "BackupLogBtn");
    Click(log, "BackImg");
    EXPECT_EQ(Visible(), Options());
    Click(Options(), "BackupLogBtn");
    Click(log, "BackImg");
    EXPECT_EQ(Visible(), Options());

    // The current entry is Options to log, whose action shows Options: the caller stays shown.
    Click(Options(), "BackImg");
    EXPECT_EQ(Visible(), Options());
    EXPECT_EQ(FocusIndex, 0);

    // The next Back passes the first entry, so FocusIndex drops to -1 and the start window is
    // shown.
    Click(Options(), "BackImg");
    EXPECT_EQ(Visible(), frmVMBackupStart);
    EXPECT_EQ(FocusIndex, -1);
}

// Under the light appearance each strip, caption and option label carries its named style, and the
// toolbar is fully opaque.
TEST_F(OptionsHubTest, LightAppearanceGivesTheLightStylesAndAnOpaqueToolBar) {
    Click(frmVMBackupStart, "ShowAllBtn");
    EXPECT_EQ(NamedStyleOf(Find(Options(), "VMStrip")), "VMStripStyle");
    EXPECT_EQ(NamedStyleOf(Find(Options(), "BackupStrip")), "BackupStripStyle");
    EXPECT_EQ(NamedStyleOf(Find(Options(), "MaintenanceStrip")), "MaintenanceStripStyle");
    EXPECT_EQ(NamedStyleOf(Find(Options(), "VMStripCaption")), "StripCaptionStyle");
    EXPECT_EQ(NamedStyleOf(Find(Options(), "EmailSettingsBtn")), "OptionsLabelStyle");
    // The cast relies on the Options window being a TNavigableWindow. The value must be exactly
    // 1.0, not merely close to it.
    EXPECT_DOUBLE_EQ(static_cast<TNavigableWindow*>(Options())->ToolbarOpacity(), 1.0);
}

} // namespace
