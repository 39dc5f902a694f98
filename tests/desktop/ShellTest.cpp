/*
 * Checks the program's shell around its windows: closing any long-lived window from its title bar,
 * errors raised in guarded handlers, core notices shown as dialogs, spoken names of visible
 * buttons, dark appearance with and without the Jet style, and the program body with its own event
 * loop. Most tests rely on WindowTest's full start; the fixtures here either change startOptions
 * before calling WindowTest::SetUp or call only Prepare, so the test runs the program body itself.
 * endings collects the exit code of each requested program end, and dialogs the dialogs that would
 * have been shown.
 */
#include "tests/desktop/support/WindowTest.h"

#include "db/AppDB.h"
#include "desktop/app/ProgramBody.h"
#include "desktop/app/WindowRegistry.h"
#include "desktop/base/NavigableWindow.h"
#include "desktop/mainwindow/VMBackupStartfrm.h"
#include "desktop/navigation/FocusTree.h"
#include "desktop/widgets/NamedStyles.h"
#include "gui/HandlerGuard.h"
#include "gui/ProgramEnd.h"
#include "platform/EndOfProgram.h"
#include "platform/Notifier.h"
#include "process/ProcessSettings.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionButton>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace {

using ShellTest = WindowTest;

TEST_F(ShellTest, TitleBarCloseOfAnyWindowIsRefusedAndEndsTheProgramWithTheDatabaseClosed) {
    ASSERT_TRUE(TAppDB::IsConnected());
    size_t closes = 0;
    for (TLongLivedWindow* window : LongLivedWindows()) {
        SCOPED_TRACE(Name(window));
        // Each window is shown first, so the close attempt acts on a visible window.
        window->ShowWindow();
        // close returning false means the close itself is refused; the program end is requested
        // instead.
        EXPECT_FALSE(window->close());
        // The schedule editor hides first, so that its hide saves the schedule being edited.
        EXPECT_EQ(window->isVisible(), window->FormType() != C_frmVMBackupSchedules);
        // Each refused close requests exactly one more ending, always with exit code 0.
        EXPECT_EQ(endings.size(), ++closes);
        EXPECT_EQ(endings.back(), 0);
        // The database is disconnected from the first close on and stays so for the remaining
        // windows.
        EXPECT_FALSE(TAppDB::IsConnected());
    }
    // Nine long-lived windows, the same nine ProgramBodyTest expects to be created.
    EXPECT_EQ(closes, 9u);
}

TEST_F(ShellTest, AnErrorInAHandlerIsLoggedAndShownAndTheEndOfTheProgramPassesQuietly) {
    // The exception's message becomes the dialog text, and the log line is prefixed with the
    // handler name given to Guarded.
    Guarded("TfrmVMOptions.HelpBtnClick", [] { throw std::runtime_error("The disk went away."); });
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"The disk went away."});
    EXPECT_TRUE(AppLogHas("Error in TfrmVMOptions.HelpBtnClick: The disk went away."));

    // StopApplication inside a guarded handler is recorded as an ending with its code, 3 here, and
    // adds no dialog.
    Guarded("TfrmVMOptions.FormCloseQuery", [] { StopApplication(3); });
    EXPECT_EQ(endings, std::vector<int>{3});
    EXPECT_EQ(dialogs.Texts().size(), 1u);
}

TEST_F(ShellTest, CoreMessagesAreShownAsDialogsOfTheirKind) {
    // An error notice becomes an error dialog with the text passed through unchanged.
    TNotifier::Show(TNoticeKind::nkError, "File /usr/bin/zip does not exist.");
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].request.kind, TDialogKind::dkError);
    EXPECT_EQ(dialogs.Shown()[0].request.sText, "File /usr/bin/zip does not exist.");
}

// Screen readers and interface automation find a control by the name they read from it: every button, check
// box and switch that a person sees in a long-lived window has one a person would say, not a bare "?" or "+".
// (The grids' corner button, which the hidden row header shrinks to nothing, is not seen.)
TEST_F(ShellTest, EveryButtonCheckBoxAndSwitchHasASpokenName) {
    size_t controls = 0;
    for (TLongLivedWindow* window : LongLivedWindows()) {
        window->ShowWindow();
        for (QAbstractButton* control : window->findChildren<QAbstractButton*>()) {
            // Controls hidden within their window or drawn at zero size, such as a grid's corner
            // button, are skipped.
            if (!control->isVisibleTo(window) || control->size().isEmpty())
                continue;
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
            ASSERT_NE(accessible, nullptr) << Name(window) << " " << Name(control);
            const QString name = accessible->text(QAccessible::Name);
            // The name needs at least one letter or digit, so names like "?" or "+" fail; the
            // message gives window, control, class and width to find it.
            EXPECT_TRUE(std::any_of(name.begin(), name.end(), [](QChar c) { return c.isLetterOrNumber(); }))
                << Name(window) << " " << Name(control) << " " << control->metaObject()->className() << " "
                << control->size().width() << " is named \"" << name.toStdString() << "\"";
            ++controls;
        }
        window->hide();
    }
    // Guards against the loop passing because it checked no control at all.
    EXPECT_GT(controls, 0u);
}

class DarkShellTest : public WindowTest {
protected:
    void SetUp() override {
        // Set before WindowTest::SetUp, which starts the program with these options.
        startOptions.bDarkAppearance = true;
        WindowTest::SetUp();
    }
};

TEST_F(DarkShellTest, JetStyleDarkensTheApplicationTheToolBarsAndTheOptionsStyles) {
    EXPECT_TRUE(bDarkMode);
    EXPECT_TRUE(qApp->styleSheet().contains("Jet"));
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 128);
    for (TLongLivedWindow* window : LongLivedWindows()) {
        auto* navigable = dynamic_cast<TNavigableWindow*>(window);
        if (!navigable)
            continue;
        SCOPED_TRACE(Name(window));
        window->ShowWindow();
        // Dark mode gives navigable windows a toolbar opacity of 0.1, against 1.0 in the light
        // styles.
        EXPECT_DOUBLE_EQ(navigable->ToolbarOpacity(), 0.1);
        window->hide();
    }
    Click(frmVMBackupStart, "ShowAllBtn");
    TLongLivedWindow* options = Visible();
    EXPECT_EQ(NamedStyleOf(Find(options, "VMStrip")), "VMStripStyleDark");
    EXPECT_EQ(NamedStyleOf(Find(options, "BackupStrip")), "BackupStripStyleDark");
    EXPECT_EQ(NamedStyleOf(Find(options, "MaintenanceStrip")), "MaintenanceStripStyleDark");
    EXPECT_EQ(NamedStyleOf(Find(options, "MaintenanceStripCaption")), "StripCaptionStyleDark");
    EXPECT_EQ(NamedStyleOf(Find(options, "HelpBtn")), "OptionsLabelStyleDark");
}

// Unticked boxes and radio buttons, alone and in lists, stand out from the dark fill they are drawn on.
TEST_F(DarkShellTest, UntickedIndicatorsShowTheirOutline) {
    const QColor fill = QApplication::palette().color(QPalette::Base);
    for (const QStyle::PrimitiveElement element :
         {QStyle::PE_IndicatorCheckBox, QStyle::PE_IndicatorRadioButton,
          QStyle::PE_IndicatorItemViewItemCheck}) {
        QImage image(16, 16, QImage::Format_RGB32);
        // The indicator is drawn on a 16 by 16 image already filled with the palette's Base
        // colour, the fill it sits on in the windows.
        image.fill(fill);
        QStyleOptionButton option;
        option.rect = image.rect();
        option.state = QStyle::State_Enabled | QStyle::State_Off;
        option.palette = QApplication::palette();
        QPainter painter(&image);
        QApplication::style()->drawPrimitive(element, &option, &painter);
        painter.end();
        // Contrast is the largest difference in grey level between any pixel and the fill; with a
        // fill of grey 30, an outline pixel of grey 100 gives 70 and passes the 64 threshold.
        int contrast = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                contrast = std::max(contrast, std::abs(qGray(image.pixel(x, y)) - qGray(fill.rgb())));
        EXPECT_GE(contrast, 64) << "element " << element;
    }
}

class DarkWithoutJetStyleTest : public WindowTest {
protected:
    void SetUp() override {
        startOptions.bDarkAppearance = true;
        // Dark appearance is asked for while the Jet style file is withheld, so start-up falls
        // back to light mode.
        startOptions.bWithoutJetStyle = true;
        WindowTest::SetUp();
    }
};

TEST_F(DarkWithoutJetStyleTest, TheMissingStyleIsLoggedAndEveryWindowShowsItsLightStyles) {
    EXPECT_FALSE(bDarkMode);
    EXPECT_TRUE(AppLogHas("Theme file " + sAppResourcesPath + "Jet.style was not found."));
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    Click(frmVMBackupStart, "ShowAllBtn");
    TLongLivedWindow* options = Visible();
    EXPECT_DOUBLE_EQ(static_cast<TNavigableWindow*>(options)->ToolbarOpacity(), 1.0);
    EXPECT_EQ(NamedStyleOf(Find(options, "VMStrip")), "VMStripStyle");
    EXPECT_EQ(NamedStyleOf(Find(options, "BackupStripCaption")), "StripCaptionStyle");
    EXPECT_EQ(NamedStyleOf(Find(options, "AddVMsBtn")), "OptionsLabelStyle");
}

// The program body itself, with its event loop.
class ProgramBodyTest : public WindowTest {
protected:
    // Only Prepare runs; the test starts the program itself through RunProgramBody.
    void SetUp() override { Prepare(); }
};

TEST_F(ProgramBodyTest, TheMainWindowIsShownCentredAndStopApplicationEndsTheEventLoop) {
    // A history entry is added before the run, so the index read inside the event loop shows the
    // state the program body starts from.
    AddToFocusTree(C_frmVMBackupHome, C_frmVMOptions, nullptr);
    std::vector<TfrmType> created;
    bool onlyMainVisible = false;
    QPoint offCentre;
    int historyAtStart = 0;
    // A zero-delay timer fires only once the event loop runs, after the windows were created; it
    // records what it sees and then closes the main window, which ends the loop.
    QTimer::singleShot(0, [&] {
        for (const TLongLivedWindow* window : LongLivedWindows())
            created.push_back(window->FormType());
        onlyMainVisible = Visible() == frmVMBackupStart;
        // Offset between the main window's frame centre and the screen's available centre; up to 1
        // pixel allows for rounding.
        offCentre = frmVMBackupStart->frameGeometry().center() -
                    frmVMBackupStart->screen()->availableGeometry().center();
        historyAtStart = FocusIndex;
        frmVMBackupStart->close();
    });
    // Closing the main window ends the program with code 0, so RunProgramBody returns 0.
    EXPECT_EQ(RunProgramBody(BundleExecutable()), 0);

    EXPECT_EQ(created,
              (std::vector<TfrmType>{C_frmVMBackupHome, C_frmVMSelectionList, C_frmVMOptions,
                                     C_frmVMBackupJobs, C_frmVMBackupTargets, C_frmVMBackupSchedules,
                                     C_frmVMBackupLog, C_frmVMBackupEmailSettings, C_frmVMBackupArchive}));
    EXPECT_TRUE(onlyMainVisible);
    EXPECT_LE(offCentre.manhattanLength(), 1);
    EXPECT_EQ(historyAtStart, -1);
    EXPECT_EQ(endings, std::vector<int>{0});
    EXPECT_FALSE(TAppDB::IsConnected());
}

class FailedStartTest : public WindowTest {
protected:
    void SetUp() override {
        // Without a registered machine the start-up check fails with "Unable to find any
        // registered virtual machines.".
        startOptions.bRegisterMachine = false;
        Prepare();
    }
};

TEST_F(FailedStartTest, StartUpChecksThatFailGiveNoWindowAndANonZeroExit) {
    // A history entry exists before the run, so the test shows the failed start leaves the focus
    // history empty with index -1.
    AddToFocusTree(C_frmVMBackupHome, C_frmVMOptions, nullptr);
    EXPECT_NE(RunProgramBody(BundleExecutable()), 0);
    EXPECT_TRUE(LongLivedWindows().empty());
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
    ASSERT_EQ(dialogs.Texts().size(), 1u);
    EXPECT_TRUE(dialogs.Texts()[0].starts_with("Unable to find any registered virtual machines."));
    EXPECT_TRUE(FocusTree.empty());
    EXPECT_EQ(FocusIndex, -1);
}

} // namespace
