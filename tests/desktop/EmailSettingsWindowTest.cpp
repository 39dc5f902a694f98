/*
 * Drives the e-mail settings window the way a person does: it is reached from the start window
 * through the options window, its fields are filled, and leaving it by Show All or the back button
 * stores them in the database. Test mails go to an SMTP server that the fixture runs on loopback,
 * which records each session's events and the messages it took. For encrypted modes a test
 * certificate authority issues the server's certificate and the network settings are made to trust
 * it. The texts of the dialogs the window raises are read back and compared with the expected
 * ones.
 */
#include "tests/desktop/support/WindowTest.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/TestCertificateAuthority.h"
#include "tests/support/TestSupport.h"

#include "db/AppDBEmailSettings.h"
#include "desktop/app/WindowRegistry.h"
#include "desktop/email/EmailSettingsForm.h"
#include "desktop/email/VMBackupEmailSettingsfrm.h"
#include "desktop/mainwindow/VMBackupStartfrm.h"
#include "desktop/services/NetworkSettings.h"
#include "mail/SmtpSender.h"
#include "process/ProcessSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <gmock/gmock.h>
#include <memory>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class EmailSettingsWindowTest : public WindowTest {
protected:
    // Holds the files of the authority and the server; ca stays null in plain mode.
    TTempDir temp;
    std::unique_ptr<TTestCertificateAuthority> ca;
    std::unique_ptr<TSmtpTestServer> server;

    // StartServer changes process-wide network settings (the trusted CA file); resetting them here
    // keeps them from reaching the next test.
    void TearDown() override {
        ResetNetworkSettings();
        WindowTest::TearDown();
    }
    // Works from the start window, which needs Show All to reach the options window, or from the
    // options window itself; a failed EXPECT still returns the window, so the caller's own checks
    // go on and report.
    TfrmVMBackupEmailSettings* Open() {
        if (Visible() == frmVMBackupStart)
            Click(frmVMBackupStart, "ShowAllBtn");
        Click(WindowForType(C_frmVMOptions), "EmailSettingsBtn");
        EXPECT_EQ(Visible(), frmVMBackupEmailSettings);
        return frmVMBackupEmailSettings;
    }
    // Out by "Show All": the settings are stored.
    void Leave() { Click(frmVMBackupEmailSettings, "ShowAllBtn"); }
    QLineEdit* Edit(const char* sName) const { return Find<QLineEdit>(frmVMBackupEmailSettings, sName); }
    QComboBox* Encryption() const { return Find<QComboBox>(frmVMBackupEmailSettings, "Encryption_cf"); }
    QSpinBox* Port() const { return Find<QSpinBox>(frmVMBackupEmailSettings, "smtpPort"); }
    void Type(const char* sName, const std::string& sText) {
        Edit(sName)->setText(QString::fromStdString(sText));
    }
    // The fields a test mail needs, for the server on loopback.
    void FillForServer(int iEncryptionItem, const std::string& sLogin = "",
                       const std::string& sPassword = "") {
        Type("SenderName", "Backup Ops");
        Type("SenderAddress", "ops@example.test");
        Type("ReceiverAddress", "admin@example.test, second@example.test");
        Type("smtpServer", "127.0.0.1");
        Type("loginID", sLogin);
        Type("password", sPassword);
        // The port comes from the running server, so StartServer must have been called first.
        Port()->setValue(server->Port());
        Encryption()->setCurrentIndex(iEncryptionItem);
    }
    // Clears earlier dialogs so that only this test mail's messages come back; the test button
    // sits on the second tab, which is made current first.
    std::vector<std::string> TestMail() {
        dialogs.Clear();
        Find<QTabWidget>(frmVMBackupEmailSettings, "Settings_TD")->setCurrentIndex(1);
        Click(frmVMBackupEmailSettings, "oTestSettingsBtn");
        return dialogs.Texts();
    }
    void StartServer(const std::string& sMode, const std::string& sLogin = "",
                     const std::string& sPassword = "", bool bNoAuth = false) {
        TTestCertificateAuthority::TIssued cert;
        // Plain mode needs no certificate: cert keeps its default file names and ca stays unset.
        if (sMode != "plain") {
            ca = std::make_unique<TTestCertificateAuthority>(temp.File("ca"));
            cert = ca->Issue("server", "IP:127.0.0.1");
            // The client is made to trust the issued certificate through this process-wide
            // setting, which TearDown resets.
            NetworkSettingsForTests().sTrustedCAFile = ca->CertFile();
        }
        server = std::make_unique<TSmtpTestServer>(
            temp.File("server"),
            TSmtpTestServerOptions{sMode, cert.sCertFile, cert.sKeyFile, sLogin, sPassword, bNoAuth});
    }
};

TEST_F(EmailSettingsWindowTest, AFreshDatabaseShowsPort25AndShowAllStoresEverythingEvenUnchanged) {
    // A fresh database holds port 0; the window shows 25 in its place, and Show All writes 25 back
    // although nothing was edited.
    ASSERT_EQ(TAppDB::readEmailSettings().smtpServerPort, 0);
    Open();
    EXPECT_EQ(Port()->value(), 25);
    EXPECT_EQ(Port()->minimum(), 1);
    EXPECT_EQ(Port()->maximum(), 65535);
    EXPECT_EQ(Edit("password")->echoMode(), QLineEdit::Password);
    Leave();
    EXPECT_EQ(TAppDB::readEmailSettings().smtpServerPort, 25);

    Open();
    Type("SenderName", "Backup Ops");
    Type("ReceiverName", "Admin");
    Type("onSuccess", "Backup OK");
    Type("onFailure", "Backup FAILED");
    Type("onWarning", "Backup WARN");
    Find<QCheckBox>(frmVMBackupEmailSettings, "SendFailure_cb")->setChecked(true);
    Type("password", "s3cret");
    // The back button stores as well; success mail stays off because only SendFailure_cb was
    // checked, and the password must not reach the application log.
    Click(frmVMBackupEmailSettings, "BackImg");
    const TEmailSettingsItem stored = TAppDB::readEmailSettings();
    EXPECT_EQ(stored.senderName, "Backup Ops");
    EXPECT_EQ(stored.recipientName, "Admin");
    EXPECT_EQ(stored.emailSuccess, "Backup OK");
    EXPECT_EQ(stored.emailFail, "Backup FAILED");
    EXPECT_EQ(stored.emailWarning, "Backup WARN");
    EXPECT_FALSE(stored.emailOnSuccess);
    EXPECT_TRUE(stored.emailOnFail);
    EXPECT_EQ(stored.smtpPassword, "s3cret");
    EXPECT_FALSE(AppLogHas("s3cret"));

    // Reopened straight from the options window that the back button left showing, the window
    // shows what was stored; the help button hands its address to the opener that the fixture
    // records.
    Click(WindowForType(C_frmVMOptions), "EmailSettingsBtn");
    EXPECT_EQ(Edit("SenderName")->text(), "Backup Ops");
    Click(frmVMBackupEmailSettings, "HelpBtn");
    EXPECT_EQ(opened, std::vector<std::string>{
                          "https://www.tolvane.com/documentation/configuring-email-notifications/"});
}

// The accounts tab names its fields alike for the sender and the receiver.
TEST_F(EmailSettingsWindowTest, TheAccountFieldsHaveTheSameLabelsForSenderAndReceiver) {
    Open();
    const std::pair<const char*, const char*> fields[] = {{"SenderName", "Name:"},
                                                          {"SenderAddress", "Email Address:"},
                                                          {"ReceiverName", "Name:"},
                                                          {"ReceiverAddress", "Email Address:"}};
    for (const auto& [name, label] : fields) {
        QLineEdit* edit = Edit(name);
        // Each field sits in a QFormLayout of its parent, whose label for the field is the text a
        // person reads beside it.
        auto* form = qobject_cast<QFormLayout*>(edit->parentWidget()->layout());
        ASSERT_NE(form, nullptr) << name;
        auto* shown = qobject_cast<QLabel*>(form->labelForField(edit));
        ASSERT_NE(shown, nullptr) << name;
        EXPECT_EQ(shown->text().toStdString(), label) << name;
    }
}

TEST_F(EmailSettingsWindowTest, EncryptionItemsShowAndStoreTheirValues) {
    TEmailSettingsItem settings;
    settings.smtpServerEncryption = smtpTLS;
    TAppDB::updateEmailSettings(settings);
    Open();
    // Stored TLS shows as the third item.
    EXPECT_EQ(Encryption()->currentIndex(), 2);
    EXPECT_EQ(Encryption()->currentText(), "TLS");
    Encryption()->setCurrentIndex(1);
    EXPECT_EQ(Encryption()->currentText(), "SSL");
    Leave();
    EXPECT_EQ(TAppDB::readEmailSettings().smtpServerEncryption, smtpSSL);

    // A stored value outside the list leaves the list as it is.
    settings.smtpServerEncryption = static_cast<TSmtpEncryption>(7);
    // The window is reopened without the options window being left, so the SSL chosen before is
    // what remains.
    TAppDB::updateEmailSettings(settings);
    Click(WindowForType(C_frmVMOptions), "EmailSettingsBtn");
    EXPECT_EQ(Encryption()->currentText(), "SSL");
}

TEST_F(EmailSettingsWindowTest, TestMailWithEmptyFieldsNamesThemAll) {
    Open();
    // One message names every empty required field in the order server, sender, recipient; filling
    // the server drops it from the next message.
    EXPECT_EQ(TestMail(),
              std::vector<std::string>{"The field smtp server sender address recipient address  appears "
                                       "to be empty.\nNo email has been send."});
    Type("smtpServer", "mail.example.test");
    EXPECT_EQ(TestMail(),
              std::vector<std::string>{"The field sender address recipient address  appears to be "
                                       "empty.\nNo email has been send."});
}

TEST_F(EmailSettingsWindowTest, TestMailArrivesWithoutLoginAtTheServerOnLoopback) {
    StartServer("plain");
    Open();
    FillForServer(0);
    // The server saw one connection and one message carrying both recipients.
    EXPECT_EQ(TestMail(), std::vector<std::string>{cTestMailSent});
    EXPECT_THAT(server->Events(), ElementsAre("connect", "message from ops@example.test to "
                                                         "admin@example.test,second@example.test"));
    const std::vector<TReceivedMail> mails = server->Messages();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].sSubject, "Test for checking email settings for Backup purposes");
    EXPECT_EQ(mails[0].sFrom, "Backup Ops <ops@example.test>");
    EXPECT_EQ(mails[0].sBody, cTestMailBody + "\n");
    // The port is stored before sending, so a test mail also saves the settings.
    EXPECT_EQ(TAppDB::readEmailSettings().smtpServerPort, server->Port()) << "the test saves first";
}

TEST_F(EmailSettingsWindowTest, TestMailLogsInOverStartTlsAndARefusedLoginIsTold) {
    StartServer("starttls", "backup", "right password");
    Open();
    FillForServer(2, "backup", "right password");
    // The second try, with a wrong password, opens a fresh session that is refused after STARTTLS,
    // so only the first message arrives, and no dialog may contain the word password.
    EXPECT_EQ(TestMail(), std::vector<std::string>{cTestMailSent});
    Type("password", "wrong password");
    EXPECT_EQ(TestMail(), std::vector<std::string>{cMailLoginRefused});
    EXPECT_THAT(server->Events(),
                ElementsAre("connect", "starttls", "auth backup accepted",
                            "message from ops@example.test to admin@example.test,second@example.test",
                            "connect", "starttls", "auth backup refused"));
    EXPECT_EQ(server->Messages().size(), 1u);
    for (const std::string& text : dialogs.Texts())
        EXPECT_THAT(text, ::testing::Not(HasSubstr("password")));
}

TEST_F(EmailSettingsWindowTest, TestMailWithALoginOverPlainLoopbackAndAServerThatIsNotThere) {
    StartServer("plain", "backup", "right password");
    Open();
    FillForServer(0, "backup", "right password");
    EXPECT_EQ(TestMail(), std::vector<std::string>{cTestMailSent});
    EXPECT_THAT(server->Events(), ::testing::Contains("auth backup accepted"));

    // "TLS" against a server that offers no STARTTLS: neither the login nor the message goes.
    Encryption()->setCurrentIndex(2);
    EXPECT_EQ(TestMail(), std::vector<std::string>{cMailNotConnected});
    // The TLS attempt stopped before any login, so only the first session's login was accepted.
    EXPECT_EQ(server->Messages().size(), 1u);
    const std::vector<std::string> events = server->Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "auth backup accepted"), 1);

    // A port nobody listens on.
    Encryption()->setCurrentIndex(0);
    Port()->setValue(1);
    ASSERT_EQ(TestMail().size(), 1u);
    EXPECT_EQ(dialogs.Texts()[0], cMailNotConnected);
}

// A login that the server cannot take because it offers none: the test mail tells so and sends nothing,
// rather than reporting a mail that went without the login as sent.
TEST_F(EmailSettingsWindowTest, TestMailWithALoginToAServerThatOffersNoneIsNotSent) {
    // bNoAuth makes the server offer no login while the form supplies one; the session ends after
    // STARTTLS with the refused-login text and no message.
    StartServer("starttls", "", "", true);
    Open();
    FillForServer(2, "backup", "right password");
    EXPECT_EQ(TestMail(), std::vector<std::string>{cMailLoginRefused});
    EXPECT_THAT(server->Events(), ElementsAre("connect", "starttls"));
    EXPECT_EQ(server->Messages().size(), 0u);
}

} // namespace
