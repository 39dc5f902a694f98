// The update check of the application menu against a real HTTPS server on loopback, whose certificate
// comes from an authority made for the test.
#include "tests/desktop/support/WindowTest.h"
#include "tests/support/HttpsTestServer.h"
#include "tests/support/TestCertificateAuthority.h"
#include "tests/support/TestSupport.h"

#include "desktop/app/WindowRegistry.h"
#include "desktop/mainwindow/VMBackupStartfrm.h"
#include "desktop/services/NetworkSettings.h"
#include "desktop/services/UpdateCheck.h"
#include "process/ProcessSettings.h"

#include <QAction>
#include <gmock/gmock.h>
#include <memory>

namespace {

using ::testing::HasSubstr;

// The default feed and the target of both redirect routes. The http redirect case depends on no
// request for this path reaching the server in that test.
const char* const cFeedPath = "/updates/tolvane/1/latest.xml";

// Builds a feed holding the latest version, its download address and a notes address.
std::string Feed(const std::string& sVersion, const std::string& sUrl) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tolvane><latest>" + sVersion +
           "</latest><latest-url>" + sUrl +
           "</latest-url><latest-notes>https://www.tolvane.com/notes/</latest-notes></tolvane>\n";
}

// The https address that answering Yes must open.
const std::string cDownload = "https://www.tolvane.com/download/Tolvane-2.0.1.dmg";

class UpdateCheckTest : public WindowTest {
protected:
    std::unique_ptr<TTestCertificateAuthority> ca;
    std::unique_ptr<THttpsTestServer> server;
    TTempDir temp;

    void SetUp() override {
        WindowTest::SetUp();
        ca = std::make_unique<TTestCertificateAuthority>(temp.File("ca"));
        const auto cert = ca->Issue("server", "IP:127.0.0.1");
        // The size route's body is 1048576 + 1 bytes, one byte over the limit named in the
        // expected message. For the moved route to reach the feed, the {port} in the redirect
        // targets must resolve to this server's port.
        server = std::make_unique<THttpsTestServer>(
            temp.File("server"), cert.sCertFile, cert.sKeyFile,
            std::vector<THttpsRoute>{
                {cFeedPath, 200, Feed("2.0.1", cDownload)},
                {"/equal.xml", 200, Feed("1.9.9", cDownload)},
                {"/short.xml", 200, Feed("1.9", cDownload)},
                {"/no-latest.xml", 200, "<tolvane><latest-url>" + cDownload + "</latest-url></tolvane>"},
                {"/plain-download.xml", 200, Feed("2.0.1", "http://www.tolvane.com/download/Tolvane.dmg")},
                {"/malformed.xml", 200, "<tolvane><latest>2.0.1</latest>"},
                {"/huge.xml", 200, "", "", 1024 * 1024 + 1},
                {"/moved.xml", 302, "", std::string("https://127.0.0.1:{port}") + cFeedPath},
                {"/to-http.xml", 301, "", std::string("http://127.0.0.1:{port}") + cFeedPath},
                {"/loop.xml", 302, "", "https://127.0.0.1:{port}/loop.xml"},
                {"/error.xml", 500, Feed("9.9.9", cDownload)},
            });
        NetworkSettingsForTests().sUpdateFeedAddress = server->Url(cFeedPath);
        NetworkSettingsForTests().sTrustedCAFile = ca->CertFile();
        // Set so that the feed's 2.0.1 is newer, "/equal.xml" (1.9.9) is equal, and "/short.xml"
        // (1.9) lacks a third component.
        sAppVersion = "1.9.9";
    }
    void TearDown() override {
        // Network settings are reset before the window teardown, so no later test inherits this
        // server's address or authority.
        ResetNetworkSettings();
        WindowTest::TearDown();
    }
    // The update check as the menu runs it, on the feed at sPath; the texts of the dialogs it showed.
    std::vector<std::string> Check(const std::string& sPath, TDialogAnswer answer = TDialogAnswer::daNone) {
        NetworkSettingsForTests().sUpdateFeedAddress = server->Url(sPath);
        dialogs.Clear();
        // Queues an answer only when one is given; daNone leaves the dialogs unanswered.
        if (answer != TDialogAnswer::daNone)
            dialogs.Answer(answer);
        // Triggers the menu action itself, so the check runs the same way the menu runs it.
        Find<QAction>(frmVMBackupStart, "macUpdateCheckMenuItem")->trigger();
        return dialogs.Texts();
    }
};

TEST_F(UpdateCheckTest, NewerVersionIsOfferedAndYesOpensItsSecureDownloadAddress) {
    EXPECT_EQ(Check(cFeedPath, TDialogAnswer::daYes), std::vector<std::string>{NewVersionQuestion("2.0.1")});
    // Yes is the preselected answer of the question.
    EXPECT_EQ(dialogs.Shown()[0].request.defaultAnswer, TDialogAnswer::daYes);
    EXPECT_EQ(opened, std::vector<std::string>{cDownload});
    EXPECT_EQ(NewVersionQuestion("2.0.1"),
              "Version 2.0.1 is available.\nDo you want to download this new version to "
              "your download folder now?\n\nSelect Yes to start the download.\nSelect "
              "No to cancel.");

    // The 302 redirect is followed to the feed. Answering No shows the cancel message, and nothing
    // more is opened, so opened keeps its single entry.
    EXPECT_EQ(Check("/moved.xml", TDialogAnswer::daNo),
              (std::vector<std::string>{NewVersionQuestion("2.0.1"), cUpdateDownloadCancelled}));
    EXPECT_EQ(opened.size(), 1u);
    // Every request the server logged, including the one after the redirect, carries the client's
    // user agent text.
    for (const std::string& request : server->Requests())
        EXPECT_THAT(request, HasSubstr(" tolvane URI Client/1.0"));
}

struct TFeedCase {
    const char* path;
    const char* expected; // the one message shown, in part
};

// "/missing.xml" has no route, so the server answers 404. A feed without a latest element counts
// as up to date, and "1.9" fails on its empty third part.
const TFeedCase cFeedCases[] = {
    {"/equal.xml", "Your Tolvane is up to date."},
    {"/no-latest.xml", "Your Tolvane is up to date."},
    {"/short.xml", "\"\" is not a whole number"},
    {"/missing.xml", "HTTP status 404"},
    {"/error.xml", "HTTP status 500"},
    {"/to-http.xml", "is not an https address"},
    {"/loop.xml", "redirected more than 5 times"},
    {"/huge.xml", "larger than 1048576 bytes"},
    {"/malformed.xml", "not a valid document"},
    {"/plain-download.xml", "its download address is not a secure https address"},
};

TEST_F(UpdateCheckTest, EveryOtherAnswerEndsWithOneMessageAndOpensNothing) {
    for (const TFeedCase& c : cFeedCases) {
        SCOPED_TRACE(c.path);
        const std::vector<std::string> texts = Check(c.path);
        ASSERT_EQ(texts.size(), 1u) << testing::PrintToString(texts);
        EXPECT_THAT(texts[0], HasSubstr(c.expected));
    }
    EXPECT_EQ(opened, std::vector<std::string>{});
    // The redirect to http was never followed: its target was asked for only by the other cases.
    const std::vector<std::string> requests = server->Requests();
    // Neither this loop nor the 301 to http requested the feed path, so the redirect to http was
    // rejected before it was followed.
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const std::string& r) { return r.find(cFeedPath) != std::string::npos; }),
              0);
}

TEST_F(UpdateCheckTest, ACertificateTheSystemDoesNotTrustEndsWithTheSecureConnectionMessage) {
    // Without the test authority, the handshake fails and no request is sent.
    NetworkSettingsForTests().sTrustedCAFile.clear();
    EXPECT_EQ(Check(cFeedPath), std::vector<std::string>{cUpdateSecureConnectionFailed});
    EXPECT_EQ(server->Requests(), std::vector<std::string>{})
        << "no request went over the rejected connection";

    NetworkSettingsForTests().sTrustedCAFile = ca->CertFile();
    // An http feed address is refused before any connection, with the same wording as for the
    // redirect to http.
    NetworkSettingsForTests().sUpdateFeedAddress =
        "http://127.0.0.1:" + std::to_string(server->Port()) + cFeedPath;
    dialogs.Clear();
    Find<QAction>(frmVMBackupStart, "macUpdateCheckMenuItem")->trigger();
    ASSERT_EQ(dialogs.Texts().size(), 1u);
    EXPECT_THAT(dialogs.Texts()[0], HasSubstr("is not an https address"));
}

} // namespace
