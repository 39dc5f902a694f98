/*
 * Builds the Options window as three captioned strips of picture buttons. Each strip is created by
 * AddStrip, and each button is placed in a column by AddButton. Every button except Help moves to
 * another window by its identifier; Help opens the documentation page. The captions and buttons
 * are collected as they are made, so that FormShow can restyle them all, together with the strips,
 * at every show.
 */
#include "desktop/mainwindow/VMOptionsfrm.h"

#include "desktop/services/ExternalOpener.h"
#include "desktop/services/ProductSite.h"
#include "desktop/widgets/NamedStyles.h"
#include "desktop/widgets/Pictures.h"

#include <QFrame>
#include <QLabel>
#include <QToolButton>

namespace {

// The strips sit at tops 52, 201 and 350; with a height of 137 each, this leaves a 12-pixel gap
// between strips (52 + 137 = 189, and 201 - 189 = 12).
constexpr int cStripLeft = 16;
constexpr int cStripWidth = 608;
constexpr int cStripHeight = 137;
constexpr int cButtonWidth = 112;
// The button size; the columns are spaced by the button width plus 16 pixels.
constexpr int cButtonHeight = 92;

} // namespace

TfrmVMOptions::TfrmVMOptions() : TNavigableWindow(C_frmVMOptions, "frmVMOptions", QStringLiteral("Options")) {
    m_vmStrip = AddStrip("VMStrip", QStringLiteral("Virtual Machines"), 52);
    // Despite its name, "AddVMsBtn" is labelled Home and leads back to the main window.
    AddButton(m_vmStrip, 0, "AddVMsBtn", QStringLiteral("Home"), "OptionsHome.png", "HomeBtnClick",
              [this] { MoveTo(C_frmVMBackupHome); });
    AddButton(m_vmStrip, 1, "BackupJobsBtn", QStringLiteral("Backup Jobs"), "OptionsBackupJobs.png",
              "BackupJobsBtnClick", [this] { MoveTo(C_frmVMBackupJobs); });

    m_backupStrip = AddStrip("BackupStrip", QStringLiteral("Backups"), 201);
    AddButton(m_backupStrip, 0, "BackupTargetsBtn", QStringLiteral("Backup Targets"),
              "OptionsBackupTargets.png", "BackupTargetsBtnClick", [this] { MoveTo(C_frmVMBackupTargets); });
    AddButton(m_backupStrip, 1, "SchedulesBtn", QStringLiteral("Schedules"), "OptionsSchedules.png",
              "SchedulesBtnClick", [this] { MoveTo(C_frmVMBackupSchedules); });
    AddButton(m_backupStrip, 2, "BackupArchiveBtn", QStringLiteral("Backup Archive"),
              "OptionsBackupArchive.png", "BackupArchiveBtnClick", [this] { MoveTo(C_frmVMBackupArchive); });

    m_maintenanceStrip = AddStrip("MaintenanceStrip", QStringLiteral("Maintenance"), 350);
    AddButton(m_maintenanceStrip, 0, "BackupLogBtn", QStringLiteral("Log"), "OptionsLog.png",
              "BackupLogBtnClick", [this] { MoveTo(C_frmVMBackupLog); });
    AddButton(m_maintenanceStrip, 1, "EmailSettingsBtn", QStringLiteral("Email Settings"),
              "OptionsEmailSettings.png", "EmailSettingsBtnClick",
              [this] { MoveTo(C_frmVMBackupEmailSettings); });
    AddButton(m_maintenanceStrip, 2, "HelpBtn", QStringLiteral("Help"), "OptionsHelp.png", "HelpBtnClick",
              [this] { HelpBtnClick(); });
}

QFrame* TfrmVMOptions::AddStrip(const char* sName, const QString& sCaption, int iTop) {
    auto* strip = new QFrame(this);
    strip->setObjectName(QString::fromLatin1(sName));
    strip->setGeometry(cStripLeft, iTop, cStripWidth, cStripHeight);
    auto* caption = new QLabel(sCaption, strip);
    caption->setObjectName(QString::fromLatin1(sName) + QStringLiteral("Caption"));
    caption->setGeometry(16, 8, 400, 22);
    // Collected so that FormShow can style every caption.
    m_captions.push_back(caption);
    return strip;
}

void TfrmVMOptions::AddButton(QFrame* strip, int iColumn, const char* sName, const QString& sLabel,
                              const char* sPicture, const char* sHandler, std::function<void()> handler) {
    auto* button = new QToolButton(strip);
    button->setObjectName(QString::fromLatin1(sName));
    button->setText(sLabel);
    button->setIcon(LoadPicture(sPicture));
    button->setIconSize(QSize(56, 56));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    // Column 2 starts at x = 16 + 2 × 128 = 272 and ends at 384, well inside the 608-wide strip.
    button->setGeometry(16 + iColumn * (cButtonWidth + 16), 36, cButtonWidth, cButtonHeight);
    // The click runs under the handler name sHandler.
    OnClick(button, sHandler, std::move(handler));
    // Collected so that FormShow can style every button.
    m_buttons.push_back(button);
}

void TfrmVMOptions::FormShow() {
    // Styles are applied at every show rather than in the constructor; each call names both a
    // light and a dark style.
    SetNamedStyle(m_vmStrip, "VMStripStyle", "VMStripStyleDark");
    SetNamedStyle(m_backupStrip, "BackupStripStyle", "BackupStripStyleDark");
    SetNamedStyle(m_maintenanceStrip, "MaintenanceStripStyle", "MaintenanceStripStyleDark");
    for (QLabel* caption : m_captions)
        SetNamedStyle(caption, "StripCaptionStyle", "StripCaptionStyleDark");
    for (QToolButton* button : m_buttons)
        SetNamedStyle(button, "OptionsLabelStyle", "OptionsLabelStyleDark");
}

void TfrmVMOptions::HelpBtnClick() {
    // The same documentation page that the main window's Help menu opens.
    OpenExternal(ProductPage("/documentation/"));
}
