/*
 * Builds the fixed-layout dialog that asks whether a hot backup is restored in the shut-down or
 * the running state. restoreRunningDlg creates it over the active window, sets whether the running
 * state is supported, and runs it modally. Each show set off by the application resets the choice
 * to the shut-down state. Continue copies the choice into the global bRestoreRunning and ends with
 * mrContinue; Cancel, Escape and the close button end with mrCancel.
 */
#include "desktop/archive/RestoreRunningfrm.h"

#include "desktop/widgets/NamedStyles.h"
#include "gui/HandlerGuard.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

int restoreRunningDlg(bool supported) {
    TfrmRestoreRunning dialog(QApplication::activeWindow());
    // Must come before exec: supported shows or hides the error box, and showEvent reads
    // FSupported to enable or disable the running-state button.
    dialog.supported(supported);
    return dialog.exec();
}

TfrmRestoreRunning::TfrmRestoreRunning(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmRestoreRunning"));
    setWindowTitle(tr("Restore Running Virtual Machine"));
    setFixedSize(631, 336);
    // The style sheet is looked up by object name, so the name has to be set first.
    setStyleSheet(ReadStyleBook(objectName()));

    AddLabel("VMwasRunningLabel", tr("This virtual machine was running when the backup was taken."),
             QRect(24, 16, 583, 20));
    AddLabel("ResultLabel",
             tr("As a result of that you can choose to restore the VM in running state or shut down state."),
             QRect(24, 38, 583, 20));

    ShutdownRadio = new QRadioButton(tr("Shutdown state"), this);
    ShutdownRadio->setObjectName(QStringLiteral("ShutdownRadio"));
    ShutdownRadio->setGeometry(24, 74, 150, 22);
    // Shutdown is checked here and again in every showEvent, so a reused dialog never starts on
    // Running.
    ShutdownRadio->setChecked(true);
    AddLabel(
        "ShutdownExplainLabel",
        tr("If the virtual machine is restored as if it was shutdown, then it basically behaves as if you "
           "pulled the plug on a physical machine. This is what you should choose when restoring to "
           "different hardware."),
        QRect(180, 76, 427, 54));

    RunningRadio = new QRadioButton(tr("Running state"), this);
    RunningRadio->setObjectName(QStringLiteral("RunningRadio"));
    RunningRadio->setGeometry(24, 142, 150, 22);
    AddLabel(
        "RunningExplainLabel",
        tr("If the virtual machine is restored to a running state then it has all of the applications "
           "running as at the moment of when the backup was taken. This should normally only be done when "
           "restoring to the same hardware."),
        QRect(180, 144, 427, 54));

    AddLabel("UnsureLabel", tr("If you are not sure on what to pick, then choose \"Shutdown state\""),
             QRect(24, 212, 583, 20));

    ErrorBox = new QFrame(this);
    ErrorBox->setObjectName(QStringLiteral("ErrorBox"));
    ErrorBox->setGeometry(39, 246, 553, 25);
    auto* error = new QLabel(
        tr("Sorry, unable to restore VM to running state as it was backed up with the initial release."),
        ErrorBox);
    error->setObjectName(QStringLiteral("ErrorBoxLabel"));
    error->setTextFormat(Qt::PlainText);
    // The error text fills its box less 8 pixels on the left and right: 553 wide gives a 537 pixel
    // label.
    error->setGeometry(ErrorBox->rect().adjusted(8, 0, -8, 0));

    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    cancel->setGeometry(399, 292, 100, 26);
    auto* proceed = new QPushButton(tr("Continue"), this);
    proceed->setObjectName(QStringLiteral("ContinueBtn"));
    proceed->setGeometry(507, 292, 100, 26);
    // Default button, so Enter continues with the current choice.
    proceed->setDefault(true);
    connect(cancel, &QPushButton::clicked, this,
            GuardedSlot("TfrmRestoreRunning.CancelBtnClick", [this] { done(mrCancel); }));
    connect(proceed, &QPushButton::clicked, this,
            GuardedSlot("TfrmRestoreRunning.ContinueBtnClick", [this] { ContinueBtnClick(); }));
}

QLabel* TfrmRestoreRunning::AddLabel(const char* sName, const QString& sText, const QRect& place) {
    auto* label = new QLabel(sText, this);
    label->setObjectName(QString::fromLatin1(sName));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(place);
    return label;
}

// Only the error box reacts at once; whether the running-state button is enabled is applied in the
// next showEvent.
void TfrmRestoreRunning::supported(bool bState) {
    FSupported = bState;
    ErrorBox->setVisible(!bState);
}

void TfrmRestoreRunning::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows (from the window system) keep the user's current choice; only a show from
    // the application, such as the one exec causes, resets it.
    if (event->spontaneous())
        return;
    // Once per show: the choice starts at the shut-down state.
    bRestoreRunning = false;
    ShutdownRadio->setChecked(true);
    // With FSupported false the running state cannot be picked, so Continue always leaves
    // bRestoreRunning false.
    RunningRadio->setEnabled(FSupported);
}

void TfrmRestoreRunning::ContinueBtnClick() {
    // The global is written only here; after Cancel it keeps the false that showEvent set.
    bRestoreRunning = RunningRadio->isChecked();
    done(mrContinue);
}

// Escape and the close button come through reject, so they give mrCancel (2) like the Cancel
// button instead of Rejected (0).
void TfrmRestoreRunning::reject() {
    done(mrCancel);
}
