/*
 * Builds the uninstaller's fixed-size window from child widgets placed at absolute rectangles,
 * then drives the program from its events. The first show that the program itself causes runs the
 * start-up checks and asks a non-root user's program to end. A button click asks for confirmation,
 * runs the removal and ends the program with the exit code FinalMessage chose. A close request
 * never just hides the window: it is always turned into StopApplication(0).
 */
#include "uninstaller/Uninstallfrm.h"

#include "settingsfiles/EnvironmentReader.h"
#include "uninstaller/UninstallChecks.h"
#include "uninstaller/UninstallSteps.h"
#include "uninstaller/UninstallTexts.h"

#include "gui/HandlerGuard.h"
#include "gui/MessageDialogs.h"
#include "gui/QtText.h"
#include "log/LogWriter.h"
#include "platform/EndOfProgram.h"
#include "process/ProcessSettings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>

namespace {

constexpr int cMargin = 16;
constexpr int cPictureSize = 145;
// The text column starts to the right of the picture: 16 + 145 + 24 = 225, so its width is 640 -
// 225 - 16 = 399.
constexpr int cTextLeft = cMargin + cPictureSize + 24;
constexpr int cTextWidth = TfrmUninstall::cClientWidth - cTextLeft - cMargin;
constexpr int cNotRootExitCode = 1;

// Creates a named child at a fixed rectangle; Qt's parent-child ownership deletes it with the
// form, so the form keeps only plain pointers.
template <class T> T* Control(QWidget* parent, const char* sName, const QRect& place) {
    T* control = new T(parent);
    control->setObjectName(QString::fromLatin1(sName));
    control->setGeometry(place);
    return control;
}

} // namespace

TfrmUninstall::TfrmUninstall()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmUninstall"));
    setWindowTitle(QStringLiteral("Uninstall Tolvane"));
    setFixedSize(cClientWidth, cClientHeight);

    m_image = Control<QLabel>(this, "Image1", QRect(cMargin, cMargin, cPictureSize, cPictureSize));
    m_image->setScaledContents(true);
    // The picture is loaded once, at construction, from sAppResourcesPath, so that path must be
    // set before the form is created.
    m_image->setPixmap(QPixmap(ToQString(sAppResourcesPath + "Uninstall.png")));

    m_header = Control<QLabel>(this, "HeaderLabel", QRect(cTextLeft, cMargin + 8, cTextWidth, 44));
    m_header->setText(QStringLiteral("Tolvane Uninstall"));
    QFont headerFont = m_header->font();
    headerFont.setPointSize(24);
    headerFont.setBold(true);
    m_header->setFont(headerFont);

    m_description = Control<QLabel>(this, "DescriptionLabel", QRect(cTextLeft, 76, cTextWidth, 72));
    m_description->setWordWrap(true);
    m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_description->setText(ToQString(DescriptionText()));

    m_removeAll = Control<QCheckBox>(this, "RemoveAllCheckBox", QRect(cTextLeft, 160, cTextWidth, 28));
    m_removeAll->setText(QStringLiteral("Uninstall all settings and database as well"));
    m_removeAll->setChecked(false);

    m_workerRemoved = Control<QLabel>(this, "WorkerRemovedLabel", QRect(cTextLeft, 200, cTextWidth, 28));
    m_workerRemoved->setText(QStringLiteral("Worker process is already removed."));
    // Stays hidden until FormShow finds that the worker is not installed.
    m_workerRemoved->hide();

    m_uninstall = Control<QPushButton>(
        this, "UninstallBtn", QRect(cClientWidth - cMargin - 160, cClientHeight - cMargin - 36, 160, 36));
    m_uninstall->setText(QStringLiteral("Start uninstall"));
    connect(m_uninstall, &QAbstractButton::clicked, this,
            GuardedSlot("TfrmUninstall.UninstallBtnClick", [this] { UninstallBtnClick(); }));
}

void TfrmUninstall::FormShow() {
    sProgName = "TolvaneUninstall";
    const TUninstallStart start = UninstallInitialisationChecks();
    // For usNotRoot the user is told why and the program is asked to end with exit code 1.
    if (start == TUninstallStart::usNotRoot) {
        TMessageDialogs::Information(NotRootText());
        StopApplication(cNotRootExitCode);
    }
    // The uninstaller always has the default appearance; the button stays usable either way.
    m_workerRemoved->setVisible(start == TUninstallStart::usNotInstalled);
    // Its log lies in the shared temporary folder: the values of the user's file stay out of it.
    LogEnvironmentSettings(TEnvironmentLog::elWithoutFileValues);
}

// The choice is read before asking, so the question describes exactly what will be removed; any
// answer but Yes leaves the window open and nothing removed.
void TfrmUninstall::UninstallBtnClick() {
    const bool removeAll = m_removeAll->isChecked();
    if (TMessageDialogs::YesNo(QuestionText(removeAll), TDialogAnswer::daNo) != TDialogAnswer::daYes)
        return;
    WriteSysLogLine(std::string("Starting to uninstall removeAll = ") + (removeAll ? "True" : "False"));
    // The removal runs directly on the GUI thread, so the window does not respond until every step
    // has finished.
    const TFinalMessage final = FinalMessage(removeServiceDaemon(removeAll));
    TMessageDialogs::Information(final.sText);
    StopApplication(final.iExitCode);
}

void TfrmUninstall::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events, which the window system sends for example when a minimised window
    // is restored, are skipped so the checks do not run again then.
    if (!event->spontaneous())
        Guarded("TfrmUninstall.FormShow", [this] { FormShow(); });
}

void TfrmUninstall::closeEvent(QCloseEvent* event) {
    // The close itself is ignored; ending goes through StopApplication(0), the same path the other
    // ends take.
    event->ignore();
    Guarded("TfrmUninstall.FormCloseQuery", [] { StopApplication(0); });
}
