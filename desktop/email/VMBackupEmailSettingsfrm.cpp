/*
 * The e-mail settings window: three tabs of fields built once in the constructor, filled from the
 * database on each show and written back in full on each hide. The controls are kept as members so
 * that loadFromDatabase and saveFormChanges can map them field by field. The test button saves
 * first, then reads the stored record back and sends it through SendTestMail, so what is tested is
 * what the worker will read. The port and encryption controls go through the helpers of
 * EmailSettingsForm, which keep out-of-range stored values from reaching the controls.
 */
#include "desktop/email/VMBackupEmailSettingsfrm.h"

#include "db/AppDBEmailSettings.h"
#include "desktop/email/EmailSettingsForm.h"
#include "desktop/services/ExternalOpener.h"
#include "desktop/services/NetworkSettings.h"
#include "desktop/services/ProductSite.h"
#include "gui/MessageDialogs.h"
#include "gui/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Adds the group to the page's layout, so the page must come from Page, which gives it a
// QVBoxLayout.
QGroupBox* Group(QWidget* page, const char* sName, const QString& sTitle) {
    auto* group = new QGroupBox(sTitle, page);
    group->setObjectName(QString::fromLatin1(sName));
    page->layout()->addWidget(group);
    return group;
}

QFormLayout* FormOf(QGroupBox* group) {
    auto* form = new QFormLayout(group);
    // Fields stretch to the group's width, and the labels sit right-aligned beside them.
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return form;
}

QLineEdit* Field(QFormLayout* form, const char* sName, const QString& sLabel) {
    // Created without a parent; addRow reparents it to the group that owns the form.
    auto* edit = new QLineEdit();
    edit->setObjectName(QString::fromLatin1(sName));
    form->addRow(sLabel, edit);
    return edit;
}

QCheckBox* Check(QVBoxLayout* layout, const char* sName, const QString& sText) {
    auto* box = new QCheckBox(sText);
    box->setObjectName(QString::fromLatin1(sName));
    layout->addWidget(box);
    return box;
}

QWidget* Page(QTabWidget* tabs, const char* sName, const QString& sTitle) {
    auto* page = new QWidget();
    page->setObjectName(QString::fromLatin1(sName));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(14);
    tabs->addTab(page, sTitle);
    return page;
}

void Finish(QWidget* page) {
    // The static_cast holds only for pages made by Page; the stretch pushes the groups to the top
    // of the page.
    static_cast<QVBoxLayout*>(page->layout())->addStretch(1);
}

} // namespace

TfrmVMBackupEmailSettings::TfrmVMBackupEmailSettings()
    : TNavigableWindow(C_frmVMBackupEmailSettings, "frmVMBackupEmailSettings",
                       QStringLiteral("Email Settings")) {
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("Settings_TD"));
    // A width of 608 leaves 16-pixel margins in the 640-pixel client area; the top sits 12 below
    // the tool bar at 52, and the height of 398 ends at 450, above the help button at 461.
    tabs->setGeometry(16, cToolBarHeight + 12, 608, 398);
    BuildAccountsTab(tabs);
    BuildServerTab(tabs);
    BuildMessageTab(tabs);

    AddHelpButton(QRect(16, 461, 28, 28), [this] { HelpBtnClick(); });
}

void TfrmVMBackupEmailSettings::BuildAccountsTab(QTabWidget* tabs) {
    QWidget* page = Page(tabs, "EmailAccounts_TP", QStringLiteral("Email Accounts"));
    QFormLayout* sender = FormOf(Group(page, "DetailsSenderGrp", QStringLiteral("Details Sender")));
    m_senderName = Field(sender, "SenderName", QStringLiteral("Name:"));
    m_senderAddress = Field(sender, "SenderAddress", QStringLiteral("Email Address:"));
    QFormLayout* receiver = FormOf(Group(page, "DetailsReceiverGrp", QStringLiteral("Details Receiver")));
    m_receiverName = Field(receiver, "ReceiverName", QStringLiteral("Name:"));
    m_receiverAddress = Field(receiver, "ReceiverAddress", QStringLiteral("Email Address:"));
    Finish(page);
}

void TfrmVMBackupEmailSettings::BuildServerTab(QTabWidget* tabs) {
    QWidget* page = Page(tabs, "EmailServer_TP", QStringLiteral("Email Server"));
    QFormLayout* server = FormOf(Group(page, "MailServerGrp", QStringLiteral("Mail Server")));
    m_server = Field(server, "smtpServer", QStringLiteral("Smtp Server:"));
    m_login = Field(server, "loginID", QStringLiteral("Login ID:"));
    m_password = Field(server, "password", QStringLiteral("Password:"));
    m_password->setEchoMode(QLineEdit::Password);

    QFormLayout* advanced = FormOf(Group(page, "AdvancedGrp", QStringLiteral("Advanced")));
    m_port = new QSpinBox();
    m_port->setObjectName(QStringLiteral("smtpPort"));
    m_port->setRange(1, 65535);
    // Shows 25 until the first show, when loadFromDatabase sets the stored port.
    m_port->setValue(cDefaultSmtpPort);
    m_port->setMaximumWidth(120);
    advanced->addRow(QStringLiteral("Smtp Server Port:"), m_port);
    m_encryption = new QComboBox();
    m_encryption->setObjectName(QStringLiteral("Encryption_cf"));
    // The item order must match EncryptionItemIndex and EncryptionForItem, which map by index.
    m_encryption->addItems({QStringLiteral("none"), QStringLiteral("SSL"), QStringLiteral("TLS")});
    m_encryption->setMaximumWidth(120);
    advanced->addRow(QStringLiteral("Encryption:"), m_encryption);
    auto* test = new QPushButton(QStringLiteral("Test Settings"));
    test->setObjectName(QStringLiteral("oTestSettingsBtn"));
    test->setMaximumWidth(140);
    advanced->addRow(QString(), test);
    OnClick(test, "oTestSettingsBtnClick", [this] { oTestSettingsBtnClick(); });
    Finish(page);
}

void TfrmVMBackupEmailSettings::BuildMessageTab(QTabWidget* tabs) {
    QWidget* page = Page(tabs, "MessageDetails_TP", QStringLiteral("Message Details"));
    QFormLayout* subjects =
        FormOf(Group(page, "SubjectLineStartGrp", QStringLiteral("Subject Line Starts With:")));
    m_onSuccess = Field(subjects, "onSuccess", QStringLiteral("On Success:"));
    m_onFailure = Field(subjects, "onFailure", QStringLiteral("On Failure:"));
    m_onWarning = Field(subjects, "onWarning", QStringLiteral("On Warning:"));

    QGroupBox* behaviour =
        Group(page, "DefaultBehaviorGrp", QStringLiteral("Default Behavior for New Job Definition:"));
    auto* checks = new QVBoxLayout(behaviour);
    m_sendSuccess = Check(checks, "SendSuccess_cb", QStringLiteral("Send email when success"));
    m_sendFailure = Check(checks, "SendFailure_cb", QStringLiteral("Send email on failure"));
    m_sendWarning = Check(checks, "SendWarning_cb", QStringLiteral("Send email on a warning"));
    Finish(page);
}

void TfrmVMBackupEmailSettings::FormShow() {
    loadFromDatabase();
}

void TfrmVMBackupEmailSettings::FormHide() {
    // Only hides made by the program save, not minimising, so leaving by Back, Forward or Show All
    // keeps the edits.
    saveFormChanges();
}

void TfrmVMBackupEmailSettings::loadFromDatabase() {
    const TEmailSettingsItem s = TAppDB::readEmailSettings();
    m_senderName->setText(ToQString(s.senderName));
    m_senderAddress->setText(ToQString(s.senderAddress));
    m_receiverName->setText(ToQString(s.recipientName));
    m_receiverAddress->setText(ToQString(s.recipientAddress));
    m_server->setText(ToQString(s.smtpServer));
    m_login->setText(ToQString(s.smtpLoginID));
    m_password->setText(ToQString(s.smtpPassword));
    m_port->setValue(ShownSmtpPort(s.smtpServerPort));
    const int item = EncryptionItemIndex(s.smtpServerEncryption);
    // An unknown stored value leaves the list at its previous item, and the next save writes that
    // item's value back.
    if (item >= 0)
        m_encryption->setCurrentIndex(item);
    m_onSuccess->setText(ToQString(s.emailSuccess));
    m_onFailure->setText(ToQString(s.emailFail));
    m_onWarning->setText(ToQString(s.emailWarning));
    m_sendSuccess->setChecked(s.emailOnSuccess);
    m_sendFailure->setChecked(s.emailOnFail);
    m_sendWarning->setChecked(s.emailOnWarning);
}

void TfrmVMBackupEmailSettings::saveFormChanges() {
    // Every field of the item is set from a control below, so nothing read earlier carries into
    // the write.
    TEmailSettingsItem s;
    s.senderName = ToStdString(m_senderName->text());
    s.senderAddress = ToStdString(m_senderAddress->text());
    s.recipientName = ToStdString(m_receiverName->text());
    s.recipientAddress = ToStdString(m_receiverAddress->text());
    s.smtpServer = ToStdString(m_server->text());
    s.smtpLoginID = ToStdString(m_login->text());
    s.smtpPassword = ToStdString(m_password->text());
    // Always 1 to 65535, by the spin box's range.
    s.smtpServerPort = m_port->value();
    // With no item chosen the index is -1, which saves as no encryption.
    s.smtpServerEncryption = EncryptionForItem(m_encryption->currentIndex());
    s.emailSuccess = ToStdString(m_onSuccess->text());
    s.emailFail = ToStdString(m_onFailure->text());
    s.emailWarning = ToStdString(m_onWarning->text());
    s.emailOnSuccess = m_sendSuccess->isChecked();
    s.emailOnFail = m_sendFailure->isChecked();
    s.emailOnWarning = m_sendWarning->isChecked();
    TAppDB::updateEmailSettings(s);
}

void TfrmVMBackupEmailSettings::oTestSettingsBtnClick() {
    // Saving first means the test never runs on edits that are only on screen.
    saveFormChanges();
    // The test uses the settings as stored, exactly as the worker will.
    const TEmailSettingsItem stored = TAppDB::readEmailSettings();
    // Success and failure both come back as text and are shown in the same information dialog.
    TMessageDialogs::Information(SendTestMail(stored, NetworkSettings().sTrustedCAFile));
}

void TfrmVMBackupEmailSettings::HelpBtnClick() {
    OpenExternal(ProductPage("/documentation/configuring-email-notifications/"));
}
