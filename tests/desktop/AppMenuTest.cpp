// The application menu's About window and support bundle.
#include "testbed/ChildProcess.h"
#include "tests/desktop/support/WindowTest.h"
#include "tests/support/DatabaseSupport.h"
#include "tests/support/TestSupport.h"

#include "db/AppDB.h"
#include "db/AppDBEmailSettings.h"
#include "desktop/app/WindowRegistry.h"
#include "desktop/mainwindow/AboutPage.h"
#include "desktop/mainwindow/SupportBundle.h"
#include "desktop/mainwindow/VMBackupStartfrm.h"
#include "process/ProcessSettings.h"
#include "secrets/SecretKeyFile.h"
#include "util/StringUtil.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <filesystem>
#include <sqlite3.h>

namespace fs = std::filesystem;

namespace {

// A password that must never appear in the support bundle, neither as typed nor in its stored
// encrypted form.
const std::string cPassword = "Sup3r-Secret-Passw0rd";

// Trigger fires a menu action, found by its object name, on the main window.
class AppMenuTest : public WindowTest {
protected:
    void Trigger(const char* sItem) { Find<QAction>(frmVMBackupStart, sItem)->trigger(); }
};

// About is modal, so the checks are queued on a zero-delay timer that runs inside the dialog's own
// event loop; once the trigger returns, the values captured there are checked.
TEST_F(AppMenuTest, AboutShowsTheVersionAndTheAttributionsAndCloses) {
    QString page;
    QString title;
    bool closed = false;
    // About is modal: it is looked at and closed from inside its own event loop.
    QTimer::singleShot(0, [&] {
        auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(about, nullptr);
        title = about->windowTitle();
        EXPECT_EQ(about->size(), QSize(553, 401));
        page = about->findChild<QTextBrowser*>(QStringLiteral("oHtmlAbout"))->toPlainText();
        EXPECT_EQ(about->findChild<QLabel*>(QStringLiteral("Text1"))->text(), "Tolvane");
        // The attributions button shows one message, which the fixture's dialogs record and the
        // test compares with AboutAttributions.
        QTest::mouseClick(about->findChild<QPushButton*>(QStringLiteral("oAttribBtn")), Qt::LeftButton);
        QTest::mouseClick(about->findChild<QPushButton*>(QStringLiteral("oCloseBtn")), Qt::LeftButton);
        closed = true;
    });
    Trigger("macAboutMenuItem");
    ASSERT_TRUE(closed);
    EXPECT_EQ(title, "About Tolvane");
    EXPECT_TRUE(page.contains(QStringLiteral("Application version ") + QString::fromStdString(sAppVersion)))
        << page.toStdString();
    // Every placeholder of the page template must have been replaced.
    EXPECT_FALSE(page.contains(QStringLiteral("[VERSION]")));
    EXPECT_FALSE(page.contains(QStringLiteral("[STYLE]")));
    EXPECT_TRUE(page.contains(QStringLiteral("Font Awesome"))) << "the page names what the pictures use";
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{AboutAttributions()});
    EXPECT_EQ(SplitLines(AboutAttributions()).size(), 3u);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "freed after it closes";
}

// Every file of the archive, unpacked into a folder.
std::vector<fs::path> Unpack(const std::string& sArchive, const std::string& sFolder) {
    // Unpacks with the system tar run as a child process. A nonzero exit fails the test, but
    // whatever files were extracted are still returned.
    fs::create_directories(sFolder);
    const TChildResult r = RunChild("/usr/bin/tar", {"-xzf", sArchive, "-C", sFolder});
    EXPECT_EQ(r.iExitCode, 0) << r.sOutput;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(sFolder))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    return files;
}

// Reads the smtpPassword column of the System table through its own read-only connection, giving
// "" for NULL and "(no row)" when the query cannot be prepared or finds no row.
std::string StoredPasswordColumn(const std::string& sDatabase) {
    const TOtherConnection db = OpenOtherConnection(sDatabase, SQLITE_OPEN_READONLY);
    sqlite3_stmt* q = nullptr;
    std::string value = "(no row)";
    if (sqlite3_prepare_v2(db.get(), "SELECT ifnull(smtpPassword, '') FROM System", -1, &q, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(q) == SQLITE_ROW)
        value = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
    // SQLite treats finalizing a null statement as a no-op, so this line is also reached when
    // prepare failed.
    sqlite3_finalize(q);
    return value;
}

// Saving the mail settings stores the password in encrypted form and creates the secret key file.
// The bundle must then hold neither the key file, nor the password, nor a piece of its stored
// form, and its copy of the database must have the password column emptied.
TEST_F(AppMenuTest, SupportBundleGathersLogsSettingsAndTheDatabaseButNeverTheKeyOrThePassword) {
    TEmailSettingsItem mail;
    mail.smtpServer = "mail.example.test";
    mail.smtpPassword = cPassword;
    TAppDB::updateEmailSettings(mail);
    ASSERT_TRUE(fs::exists(TSecretKeyFile::Path(sUserAppSupportPath)));
    const std::string storedForm = StoredPasswordColumn(sUserAppSupportPath + "brix.db");
    ASSERT_TRUE(StartsWith(storedForm, "enc1:"));
    // A Desktop folder in the sandbox home makes the bundle go there.
    fs::create_directories(sandbox.Home() + "/Desktop");

    Trigger("macSupportBundleMenuItem");
    ASSERT_EQ(dialogs.Texts().size(), 1u);
    const std::vector<std::string> lines = SplitLines(dialogs.Texts()[0]);
    ASSERT_EQ(lines.size(), 3u) << dialogs.Texts()[0];
    EXPECT_EQ(lines[0], "Created the following support bundle on your desktop:");
    EXPECT_EQ(lines[2], "Please send that to support to help analyze your problems.");
    // The message's middle line is the archive's full path.
    const std::string archive = lines[1];
    EXPECT_EQ(fs::path(archive).parent_path(), fs::path(sandbox.Home() + "/Desktop"));
    ASSERT_TRUE(fs::is_regular_file(archive)) << archive;

    std::vector<std::string> names;
    for (const fs::path& file : Unpack(archive, sandbox.Base() + "/unpacked")) {
        names.push_back(file.filename().string());
        const std::string bytes = ReadFileText(file.string());
        EXPECT_EQ(bytes.find(cPassword), std::string::npos) << file;
        // Twenty-four characters that follow the five-character prefix of the stored form must not
        // appear in any bundled file.
        EXPECT_EQ(bytes.find(storedForm.substr(5, 24)), std::string::npos) << file;
        if (file.filename() == "brix.db") {
            EXPECT_EQ(StoredPasswordColumn(file.string()), "");
        }
    }
    auto has = [&](const std::string& sName) {
        return std::find(names.begin(), names.end(), sName) != names.end();
    };
    EXPECT_FALSE(has("secret.key"));
    EXPECT_TRUE(has("brix.db"));
    EXPECT_TRUE(has("generalSettings.ini"));
    EXPECT_TRUE(has("tolvane.ini"));
    EXPECT_TRUE(has(sAppLogFileName)) << testing::PrintToString(names);
}

// Without a Desktop folder, the bundle goes to the home folder. Then an empty library folder means
// no script, and a script that exits with 3 gives no output; each case shows its own message.
TEST_F(AppMenuTest, SupportBundleGoesToTheHomeFolderWithoutADesktopAndSaysWhenTheScriptFailsOrIsMissing) {
    Trigger("macSupportBundleMenuItem");
    ASSERT_EQ(dialogs.Texts().size(), 1u);
    EXPECT_EQ(fs::path(SplitLines(dialogs.Texts()[0]).at(1)).parent_path(), fs::path(sandbox.Home()));

    const std::string library = sandbox.Base() + "/library/";
    fs::create_directories(library);
    // Points the app at a library folder of the test's own, so at first the script lookup finds
    // nothing there.
    sAppLibraryPath = library;
    dialogs.Clear();
    Trigger("macSupportBundleMenuItem");
    // The script is written without execute permission; the check below expects the owner's
    // execute bit to have been set before it ran.
    WriteFileText(library + "createSupportBundle.sh", "#!/bin/sh\nexit 3\n");
    Trigger("macSupportBundleMenuItem");
    EXPECT_EQ(dialogs.Texts(),
              (std::vector<std::string>{cSupportBundleScriptMissing, cSupportBundleNoOutput}));
    EXPECT_NE(fs::status(library + "createSupportBundle.sh").permissions() & fs::perms::owner_exec,
              fs::perms::none)
        << "made executable before it runs";
}

} // namespace
