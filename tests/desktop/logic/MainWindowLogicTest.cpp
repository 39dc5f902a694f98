// What the main window, the About window, the update check and the e-mail settings decide, without a
// display.
#include "tests/support/TestSupport.h"

#include "desktop/email/EmailSettingsForm.h"
#include "desktop/mainwindow/AboutPage.h"
#include "desktop/mainwindow/MainWindowText.h"
#include "desktop/services/UpdateFeed.h"

#include <gtest/gtest.h>

namespace {

struct TVersionCase {
    const char* latest;
    const char* current;
    TVersionComparison expected;
};

const TVersionCase cVersionCases[] = {
    {"2.0.1", "1.9.9", vcNewer},    {"1.10.0", "1.9.9", vcNewer}, // numbers, not text
    {"1.9.10", "1.9.9", vcNewer},   {"1.9.9", "1.9.9", vcNotNewer},
    {"1.9.8", "1.9.9", vcNotNewer}, {"0.99.99", "1.0.0", vcNotNewer},
    {" 2.0.0 ", "1.9.9", vcNewer}, // the feed's version is trimmed
    {"2.0", "1.9.9", vcNewer},     // the missing rest is never reached
    {"", "1.9.9", vcNotNewer},      {"   ", "1.9.9", vcNotNewer},
    {"1.9", "1.9.9", vcError}, // same major and minor: the empty rest is reached
    {"1.9.9.1", "1.9.9", vcError},  {"1.9.9", "1.9.9.1", vcError},
    {"x.1.1", "1.0.0", vcError},    {"1.b.1", "1.0.0", vcError},
    {"2", "1.9.9", vcError}, // no "." at all: an empty major
    {"2.0.0", "", vcError},  // a program without a version
    {"1.0.0", "2.b.c", vcNotNewer},
};

TEST(UpdateFeedTest, VersionsCompareAsNumbersPartByPartAndOnlyReachedPartsMustBeNumbers) {
    for (const TVersionCase& c : cVersionCases) {
        SCOPED_TRACE(std::string(c.latest) + " against " + c.current);
        std::string error;
        EXPECT_EQ(IsVersionNewer(TUpdateInfo{c.latest, "", ""}, c.current, error), c.expected);
        EXPECT_EQ(error.empty(), c.expected != vcError) << error;
    }
}

TEST(UpdateFeedTest, FeedElementsAreFoundWithoutRegardToCaseAndTheLastOfANameCounts) {
    TUpdateInfo info{"old", "old", "old"};
    std::string error;
    ASSERT_TRUE(
        ReadUpdateInfo("<?xml version=\"1.0\"?><feed a=\"1\"><LATEST>1.0.0</LATEST><other>x</other>"
                       "<latest-url kind=\"y\">https://a.test/1</latest-url><Latest-Notes>https://n.test/"
                       "</Latest-Notes><latest>2.1.0</latest><nested><latest>9.9.9</latest></nested></feed>",
                       info, error));
    EXPECT_EQ(info.version, "2.1.0");
    EXPECT_EQ(info.DownloadURL, "https://a.test/1");
    EXPECT_EQ(info.infoURL, "https://n.test/");

    ASSERT_TRUE(ReadUpdateInfo("<feed><notes>x</notes></feed>", info, error));
    EXPECT_EQ(info.version, "") << "emptied before reading";

    for (const char* broken : {"<feed><latest>2.0.0</feed>", "", "just text", "<?xml version=\"1.0\"?>"}) {
        SCOPED_TRACE(broken);
        error.clear();
        EXPECT_FALSE(ReadUpdateInfo(broken, info, error));
        EXPECT_NE(error, "");
    }
}

TEST(AboutPageTest, OnlyTheFirstMarksAreReplacedAndTheBuiltInPageStandsInForAMissingFile) {
    TTempDir folder;
    WriteFileText(folder.File("About.html"),
                  "  <html><head>[style]</head><body>v [Version] and [VERSION] [STYLE]</body></html>\n\n");
    EXPECT_EQ(AboutPageHtml(folder.Path() + "/", "2.0.320", false),
              "<html><head></head><body>v 2.0.320 and [VERSION] [STYLE]</body></html>");
    EXPECT_EQ(AboutPageHtml(folder.Path() + "/", "2.0.320", true),
              "<html><head><style>\nbody {\n background-color: black;\n color: white;\n}\na, a:hover {\n "
              "color: #C59D5F;\n}\n</style>\n</head><body>v 2.0.320 and [VERSION] [STYLE]</body></html>");

    EXPECT_EQ(AboutPageHtml(folder.File("missing") + "/", "<1&2>", false),
              "<html><body>Application version &lt;1&amp;2&gt;<br><br>About info not found.</body></html>");
    EXPECT_STREQ(AboutColours(true).sProductName, "#B0C4DE");
    EXPECT_STREQ(AboutColours(false).sProductName, "#000080");
}

TEST(EmailSettingsFormTest, EncryptionItemsMapToTheirValuesBothWaysAndThePortBoxNeverHoldsZero) {
    // Items "none", "SSL", "TLS" stand for the values 0, 2, 1.
    const std::pair<int, TSmtpEncryption> items[] = {{0, smtpNoEncryption}, {1, smtpSSL}, {2, smtpTLS}};
    for (const auto& [item, value] : items) {
        EXPECT_EQ(EncryptionForItem(item), value);
        EXPECT_EQ(EncryptionItemIndex(value), item);
    }
    EXPECT_EQ(EncryptionForItem(-1), smtpNoEncryption);
    EXPECT_EQ(EncryptionForItem(3), smtpNoEncryption);
    EXPECT_EQ(EncryptionItemIndex(3), -1);
    EXPECT_EQ(EncryptionItemIndex(-1), -1);

    EXPECT_EQ(ShownSmtpPort(0), 25);
    EXPECT_EQ(ShownSmtpPort(-5), 25);
    EXPECT_EQ(ShownSmtpPort(70000), 25);
    EXPECT_EQ(ShownSmtpPort(1), 1);
    EXPECT_EQ(ShownSmtpPort(587), 587);
    EXPECT_EQ(ShownSmtpPort(65535), 65535);
}

TEST(MainWindowTextTest, SwitchStateAndNextBackupLine) {
    EXPECT_EQ(SwitchStateFor(false, true).sLabel, "Scheduled backup is Disabled");
    EXPECT_FALSE(SwitchStateFor(false, false).bShowNoServiceWarning);
    const TSwitchState noService = SwitchStateFor(true, false);
    EXPECT_EQ(noService.sLabel, "Scheduled backup is Disabled");
    EXPECT_TRUE(noService.bShowNoServiceWarning);
    EXPECT_FALSE(noService.bBackupEnabled);
    const TSwitchState on = SwitchStateFor(true, true);
    EXPECT_EQ(on.sLabel, "Scheduled backup is Enabled");
    EXPECT_FALSE(on.bShowNoServiceWarning);
    EXPECT_TRUE(on.bBackupEnabled);

    const TDateTime none = EncodeDate(3000, 1, 1);
    EXPECT_EQ(NextBackupText(false, "/vms/a.vmx", EncodeDate(2030, 1, 1)), "Next Backup: disabled");
    EXPECT_EQ(NextBackupText(true, "/vms/a.vmx", none), "Next Backup: not scheduled");
    // A job without a machine path has no next run (not the calendar's day 0).
    EXPECT_EQ(NextBackupText(true, "", TDateTime{}), "Next Backup: not scheduled");
    EXPECT_EQ(LastBackupText({}), "Last backup has not run yet.");
    EXPECT_EQ(LastBackupText({false, "not a time", "Web"}), "Last backup at not a time was VM Web Failed");
}

} // namespace
