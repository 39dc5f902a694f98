/*
 * Drives the mail code end to end against a local test SMTP server. Each test starts a server in a
 * chosen mode (plain, STARTTLS or implicit TLS), which may require a login or offer none. It
 * builds an account aimed at that server's port and sends through SendMail or the worker's
 * SendNotificationMail. It then checks the outcome, the server's recorded events and the messages
 * it received. When TLS is used, TrustedCertificate must run before StartServer, because it
 * creates the authority and fills trustedCAFile, which Account copies into the account. Tests that
 * loop over cases reset the server and remove its folder at the end of each pass, before the next
 * StartServer uses the same folder.
 */
#include "tests/support/SmtpTestServer.h"
#include "tests/support/TestCertificateAuthority.h"
#include "tests/support/TestSupport.h"

#include "mail/SmtpSender.h"
#include "process/ProcessSettings.h"
#include "worker/mail/NotificationSender.h"
#include "worker/mail/NotificationText.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The header names a delivered message is expected to carry, in this order; the whole list is
// compared, so any extra header, such as one started by a line break in a field, fails the check.
const std::vector<std::string> cHeaderNames = {
    "Date",       "From",         "To",           "Subject",
    "Message-ID", "MIME-Version", "Content-Type", "Content-Transfer-Encoding"};

class MailTransportTest : public ::testing::Test {
protected:
    TCoreFixtureState state;
    // Replaced on each TrustedCertificate call.
    std::unique_ptr<TTestCertificateAuthority> ca;
    std::unique_ptr<TSmtpTestServer> server;
    // Empty unless TrustedCertificate trusted its authority; Account copies it into every account,
    // so a test that never calls TrustedCertificate sends with no trusted authority file.
    std::string trustedCAFile;

    void SetUp() override { sProgName = "tolvaneWorker"; }

    // A test authority that the mail trusts, and a server certificate from it for the given names.
    TTestCertificateAuthority::TIssued TrustedCertificate(const std::string& sSubjectAltName,
                                                          bool bTrustAuthority = true) {
        ca = std::make_unique<TTestCertificateAuthority>(state.temp.File("ca"));
        // With bTrustAuthority false the certificate still comes from this authority, but the
        // account names no trusted file, so verification has nothing to chain it to.
        trustedCAFile = bTrustAuthority ? ca->CertFile() : "";
        return ca->Issue("server", sSubjectAltName);
    }
    // An empty cert leaves the server without a certificate, which fits only plain mode; bNoAuth
    // makes the server offer no AUTH in its answer to the greeting.
    void StartServer(const std::string& sMode, const TTestCertificateAuthority::TIssued& cert = {},
                     const std::string& sLogin = "", const std::string& sPassword = "",
                     bool bNoAuth = false) {
        server = std::make_unique<TSmtpTestServer>(
            state.temp.File("server"),
            TSmtpTestServerOptions{sMode, cert.sCertFile, cert.sKeyFile, sLogin, sPassword, bNoAuth});
    }
    TSmtpAccount Account(TSmtpEncryption e, const std::string& sLogin = "",
                         const std::string& sPassword = "") {
        TSmtpAccount a;
        a.sServer = "127.0.0.1";
        a.iPort = server->Port();
        a.eEncryption = e;
        a.sLoginID = sLogin;
        a.sPassword = sPassword;
        // A stalled exchange ends within these limits instead of hanging the test.
        a.iConnectTimeoutMs = 10'000;
        a.iTotalTimeoutMs = 30'000;
        a.sTrustedCAFile = trustedCAFile;
        return a;
    }
    // The default subject is the one several tests compare after delivery.
    static TMailMessage Message(const std::string& sSubject = "Backup OK Web Server Finished",
                                const std::string& sBody = "Hello\n") {
        return {"Backup Ops", "ops@example.test", "admin@example.test", sSubject, sBody};
    }
};

TEST_F(MailTransportTest, NotificationArrivesWithExactSubjectAndBody) {
    StartServer("plain");
    // The settings give "Backup OK" as the success prefix, so bsSuccess with "Web Server" and
    // "Finished" yields "Backup OK Web Server Finished", the subject checked after delivery.
    const auto subject = NotificationSubject(bsSuccess, {true, "Backup OK", true, "Backup FAILED"},
                                             std::string("Web Server"), "Finished");
    ASSERT_TRUE(subject);
    const std::string body =
        NotificationBody("Web Server", "/vms/Web Server.vmwarevm/Web Server.vmx", "/Volumes/Backup/Archive/1",
                         EncodeDateTime({2024, 3, 5, 14, 5, 9, 250}),
                         {{"Web Server.tvx", 3'210}, {"Web Server.vmdk", 5'000'000}}) +
        DiskSpaceBlock("/Volumes/Backup", TDiskSpaceFigures{"931.5 GB", "200 GB", "731.5 GB"});

    // Two recipients joined by comma and space: the To header keeps them as written, while the
    // server's event lists them comma-joined without the space, one recipient each.
    const std::string logRow = SendNotificationMail(
        Account(smtpNoEncryption),
        {"Backup Ops", "ops@example.test", "admin@example.test, second@example.test", *subject, body});
    // An empty string means there is no text to leave for the activity log.
    EXPECT_EQ(logRow, "");
    EXPECT_EQ(SysLog(),
              (std::vector<std::string>{"Creating new log...", "Preparing to send notification email",
                                        "email has been send."}));
    const auto mails = server->Messages();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].sSubject, "Backup OK Web Server Finished");
    EXPECT_EQ(mails[0].sBody, body);
    EXPECT_EQ(mails[0].sFrom, "Backup Ops <ops@example.test>");
    EXPECT_EQ(mails[0].sTo, "admin@example.test, second@example.test");
    EXPECT_EQ(mails[0].headerNames, cHeaderNames);
    EXPECT_THAT(
        server->Events(),
        ElementsAre("connect", "message from ops@example.test to admin@example.test,second@example.test"));
}

TEST_F(MailTransportTest, UnicodeTextAndLinesOfDotsArriveUnchanged) {
    StartServer("plain");
    const std::string subject = "Sicherung für „Jörgs Rechner“ fertig ✓";
    // Lines of one dot, two dots and a leading dot would clash with SMTP's end-of-data marker; an
    // equal body shows the dots came through unchanged.
    const std::string body = "Grüße aus der Sicherung\n.\n..two dots\n.leading dot\nend with blank \n";
    const TSmtpResult r = SendMail(Account(smtpNoEncryption),
                                   {"Jörg Müller", "ops@example.test", "admin@example.test", subject, body});
    ASSERT_EQ(r.eOutcome, soSent) << r.sMessage;
    const auto mails = server->Messages();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].sSubject, subject);
    EXPECT_EQ(mails[0].sBody, body);
    EXPECT_EQ(mails[0].sFrom, "Jörg Müller <ops@example.test>");
    // Only ASCII travels: the headers as encoded words, the body as quoted-printable.
    for (unsigned char c : mails[0].sRaw)
        ASSERT_LT(c, 0x80);
    EXPECT_THAT(mails[0].sRaw, HasSubstr("Subject: =?UTF-8?B?"));
}

TEST_F(MailTransportTest, LineBreaksInNamesAndSubjectAddNoHeader) {
    StartServer("plain");
    // The CR LF in the sender name and subject must not start new headers: the header list stays
    // as expected and the subject arrives with the breaks dropped, so "Done\r\nX-Injected:
    // yes\r\n\r\nbody" becomes "DoneX-Injected: yesbody".
    const TSmtpResult r = SendMail(Account(smtpNoEncryption),
                                   {"Ops\r\nBcc: evil@example.test", "ops@example.test", "admin@example.test",
                                    "Done\r\nX-Injected: yes\r\n\r\nbody", "Hello\n"});
    ASSERT_EQ(r.eOutcome, soSent) << r.sMessage;
    const auto mails = server->Messages();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].headerNames, cHeaderNames);
    EXPECT_EQ(mails[0].sSubject, "DoneX-Injected: yesbody");
    EXPECT_EQ(mails[0].sBody, "Hello\n");
    // Only the To address becomes a recipient; the Bcc text inside the name adds none.
    EXPECT_THAT(server->Events(),
                ElementsAre("connect", "message from ops@example.test to admin@example.test"));
}

TEST_F(MailTransportTest, EncryptedModesDeliverAndLogInOnlyOverTls) {
    // STARTTLS shows its upgrade as its own event before the login; implicit TLS is encrypted from
    // the connect, so no such event appears.
    const struct {
        const char* serverMode;
        TSmtpEncryption encryption;
        std::vector<std::string> events;
    } cases[] = {
        {"starttls",
         smtpTLS,
         {"connect", "starttls", "auth alice accepted",
          "message from ops@example.test to admin@example.test"}},
        {"implicit",
         smtpSSL,
         {"connect", "auth alice accepted", "message from ops@example.test to admin@example.test"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serverMode);
        // The certificate names both the address and localhost; the password with a space, a colon
        // and non-ASCII letters tests how the login is encoded.
        StartServer(c.serverMode, TrustedCertificate("IP:127.0.0.1,DNS:localhost"), "alice", "pa ss:wörd");
        const TSmtpResult r = SendMail(Account(c.encryption, "alice", "pa ss:wörd"), Message());
        EXPECT_EQ(r.eOutcome, soSent) << r.sMessage;
        EXPECT_EQ(server->Events(), c.events);
        ASSERT_EQ(server->Messages().size(), 1u);
        EXPECT_EQ(server->Messages()[0].sSubject, "Backup OK Web Server Finished");
        // The server ends before its folder is removed, so the next pass starts a fresh server in
        // the same place.
        server.reset();
        std::filesystem::remove_all(state.temp.File("server"));
    }
}

TEST_F(MailTransportTest, TlsModeAgainstServerWithoutStartTlsSendsNothing) {
    // A plain server never offers STARTTLS; the TLS account stops after connecting instead of
    // going on unencrypted, so no login or message event follows.
    StartServer("plain", {}, "alice", "s3cret-pw");
    const TSmtpResult r = SendMail(Account(smtpTLS, "alice", "s3cret-pw"), Message());
    EXPECT_EQ(r.eOutcome, soNotConnected);
    EXPECT_EQ(r.sMessage, "Unable to connect to the email server.");
    EXPECT_THAT(server->Events(), ElementsAre("connect"));
    EXPECT_THAT(server->Messages(), IsEmpty());

    // The worker logs it and leaves the text for the activity log.
    EXPECT_EQ(SendNotificationMail(Account(smtpTLS, "alice", "s3cret-pw"), Message()),
              "Unable to connect to the email server.");
    const auto log = SysLog();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[1], "Preparing to send notification email");
    EXPECT_EQ(log[2], "Unable to connect to the email server.");
    // The password must not reach the system log file, even when sending fails.
    EXPECT_THAT(ReadFileText(sSystemLogPath + sSystemLogFileName), Not(HasSubstr("s3cret-pw")));
}

TEST_F(MailTransportTest, CertificatesThatDoNotVerifyEndTheAttempt) {
    // Two faults per mode: a certificate from a trusted authority but for the wrong name, and one
    // for the right address from an authority that is not trusted.
    const struct {
        const char* serverMode;
        TSmtpEncryption encryption;
        const char* names;
        bool trusted;
    } cases[] = {
        {"implicit", smtpSSL, "DNS:other.test", true},
        {"starttls", smtpTLS, "DNS:other.test", true},
        {"implicit", smtpSSL, "IP:127.0.0.1", false},
        {"starttls", smtpTLS, "IP:127.0.0.1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.serverMode) + " " + c.names + (c.trusted ? " trusted" : " untrusted"));
        StartServer(c.serverMode, TrustedCertificate(c.names, c.trusted), "alice", "s3cret-pw");
        const TSmtpResult r = SendMail(Account(c.encryption, "alice", "s3cret-pw"), Message());
        // A certificate that does not verify ends the attempt like a refused connection.
        EXPECT_EQ(r.eOutcome, soNotConnected);
        EXPECT_EQ(r.sMessage, cMailNotConnected);
        EXPECT_THAT(r.sMessage + r.sDetail, Not(HasSubstr("s3cret-pw")));
        // Events may stop at connect or at starttls, depending on where the handshake fails, but
        // never reach a login or a message.
        for (const std::string& e : server->Events())
            EXPECT_TRUE(e == "connect" || e == "starttls") << e;
        EXPECT_THAT(server->Messages(), IsEmpty());
        server.reset();
        std::filesystem::remove_all(state.temp.File("server"));
    }
}

TEST_F(MailTransportTest, LoginWithoutEncryptionOnlyToThisComputer) {
    StartServer("plain", {}, "alice", "s3cret-pw");
    // Both spellings of this computer are accepted for a login without encryption.
    for (const char* host : {"127.0.0.1", "localhost"}) {
        TSmtpAccount a = Account(smtpNoEncryption, "alice", "s3cret-pw");
        a.sServer = host;
        const TSmtpResult r = SendMail(a, Message());
        EXPECT_EQ(r.eOutcome, soSent) << host << ": " << r.sMessage;
    }
    EXPECT_EQ(server->Messages().size(), 2u);
    EXPECT_THAT(server->Events(),
                ElementsAre("connect", "auth alice accepted",
                            "message from ops@example.test to admin@example.test", "connect",
                            "auth alice accepted", "message from ops@example.test to admin@example.test"));

    // 0.0.0.0 would reach this same server, so a refusal that came too late would show as a connection.
    TSmtpAccount outside = Account(smtpNoEncryption, "alice", "s3cret-pw");
    outside.sServer = "0.0.0.0";
    const TSmtpResult refused = SendMail(outside, Message());
    EXPECT_EQ(refused.eOutcome, soFailed);
    EXPECT_THAT(refused.sMessage, HasSubstr("would travel unencrypted"));
    EXPECT_EQ(server->Events().size(), 6u);
}

TEST_F(MailTransportTest, RefusedLoginSendsNothing) {
    StartServer("plain", {}, "alice", "right-pw");
    const TSmtpResult r = SendMail(Account(smtpNoEncryption, "alice", "wrong-pw"), Message());
    EXPECT_EQ(r.eOutcome, soLoginRefused);
    EXPECT_EQ(r.sMessage, "Error while trying to connect to email server, unable to authenticate.");
    EXPECT_THAT(r.sMessage + r.sDetail, Not(HasSubstr("wrong-pw")));
    EXPECT_THAT(server->Events(), ElementsAre("connect", "auth alice refused"));
    EXPECT_THAT(server->Messages(), IsEmpty());
}

// With a login set, a server whose answer to the greeting names no AUTH never gets the mail: it would go
// without the login. Without a login the same server takes it.
TEST_F(MailTransportTest, ALoginIsNeverLeftOutForAServerThatOffersNone) {
    const struct {
        const char* serverMode;
        TSmtpEncryption encryption;
        const char* login;
        TSmtpOutcome outcome;
        std::vector<std::string> events;
    } cases[] = {
        {"plain", smtpNoEncryption, "alice", soLoginRefused, {"connect"}},
        {"starttls", smtpTLS, "alice", soLoginRefused, {"connect", "starttls"}},
        {"implicit", smtpSSL, "alice", soLoginRefused, {"connect"}},
        {"plain",
         smtpNoEncryption,
         "",
         soSent,
         {"connect", "message from ops@example.test to admin@example.test"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.serverMode) + " " + c.login);
        // Every pass uses a server that offers no AUTH; in plain mode the certificate goes unused.
        StartServer(c.serverMode, TrustedCertificate("IP:127.0.0.1"), "", "", true);
        // The empty login makes *c.login false, so the last case sends with neither login nor
        // password.
        const TSmtpResult r =
            SendMail(Account(c.encryption, c.login, *c.login ? "s3cret-pw" : ""), Message());
        EXPECT_EQ(r.eOutcome, c.outcome) << r.sMessage << " " << r.sDetail;
        if (c.outcome == soLoginRefused) {
            EXPECT_EQ(r.sMessage, "Error while trying to connect to email server, unable to authenticate.");
        }
        EXPECT_EQ(server->Events(), c.events);
        EXPECT_EQ(server->Messages().size(), c.outcome == soSent ? 1u : 0u);
        server.reset();
        std::filesystem::remove_all(state.temp.File("server"));
    }
}

TEST_F(MailTransportTest, ServerThatNeverAnswersFailsWithinTheTimeOut) {
    TSilentListener silent;
    TSmtpAccount a;
    a.sServer = "127.0.0.1";
    a.iPort = silent.Port();
    // With both limits at one second, the attempt against this listener must end in a timed-out
    // failure rather than wait on.
    a.iConnectTimeoutMs = 1'000;
    a.iTotalTimeoutMs = 1'000;
    const TSmtpResult r = SendMail(a, Message());
    EXPECT_EQ(r.eOutcome, soFailed);
    EXPECT_THAT(r.sMessage, HasSubstr("timed out"));
}

TEST_F(MailTransportTest, FailuresOfTheWorkersMailNeverRaise) {
    // Nothing listens on port 1 of this computer.
    TSmtpAccount closed;
    closed.sServer = "127.0.0.1";
    closed.iPort = 1;
    // A failed notification returns its text instead of throwing, and the same text is the third
    // line of the system log.
    const std::string logRow = SendNotificationMail(closed, Message());
    EXPECT_NE(logRow, "");
    EXPECT_EQ(SysLog().at(2), logRow);

    // With a default account and empty sender and recipient, every missing setting is named in one
    // message, which is both returned and written last to the system log.
    EXPECT_EQ(SendNotificationMail({}, {"", "", "", "s", "b"}),
              "Unable to send email, a required field is empty. Missing smtp server sender address recipient "
              "address settings.");
    EXPECT_EQ(SysLog().back(), "Unable to send email, a required field is empty. Missing smtp server sender "
                               "address recipient address settings.");
}

} // namespace
