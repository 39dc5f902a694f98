/*
 * Tests how TAppDB keeps the SMTP mail settings in the System table. Every field must round-trip.
 * The password is sealed with a 32-byte key file stored beside the database and written as "enc1:"
 * plus base64. It checks that each save seals anew under the same key and that an empty password
 * needs no key. A plain password already in the table must still be read and then sealed at the
 * next save. Any sealed value that can't be opened reads as empty with one log line. The password
 * text must appear in neither the table nor the log.
 */
#include "tests/support/DatabaseSupport.h"

#include "db/AppDB.h"
#include "db/AppDBEmailSettings.h"
#include "process/ProcessSettings.h"
#include "secrets/SecretBox.h"
#include "secrets/SecretKeyFile.h"
#include "util/Base64.h"
#include "util/StringUtil.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Holds a semicolon, both quote marks and a newline, so any step that splits or quotes the text
// would alter it and the round trip would fail.
const std::string cPassword = "s3cr;et 'pass\" word\nline2";

TEmailSettingsItem SampleSettings() {
    TEmailSettingsItem e;
    e.senderName = "Backup \"Robot\"";
    e.senderAddress = "robot@example.org";
    e.recipientName = "Anna";
    e.recipientAddress = "anna@example.org";
    e.smtpServer = "mail.example.org";
    e.smtpServerPort = 587;
    e.smtpServerEncryption = smtpTLS;
    e.smtpLoginID = "robot";
    e.smtpPassword = cPassword;
    e.emailOnSuccess = true;
    e.emailSuccess = "Backup OK";
    e.emailOnFail = false;
    e.emailFail = "Backup failed";
    e.emailOnWarning = true;
    e.emailWarning = "Backup warning";
    return e;
}

class AppDBEmailSettingsTest : public ::testing::Test {
protected:
    TDatabaseFixtureState db;

    // Reads the raw column, the text as stored, not the decoded password.
    std::string StoredPassword() const { return db.QueryText("SELECT \"smtpPassword\" FROM \"System\""); }
    // Writes the column directly, bypassing sealing, to plant a legacy or damaged value.
    void SetStoredPassword(const std::string& sValue) const {
        TSqlStatement q(TAppDB::Connection(), "UPDATE \"System\" SET \"smtpPassword\" = ?1");
        q.Bind(1, sValue).Execute();
    }
    // The whole application log file, searched for fragments of the password.
    std::string AllLogText() const { return ReadFileText(sUserAppLogPath + sAppLogFileName); }
};

TEST_F(AppDBEmailSettingsTest, EveryFieldRoundTripsAndThePasswordIsNeverInClear) {
    TAppDB::updateEmailSettings(SampleSettings());

    const std::string stored = StoredPassword();
    EXPECT_TRUE(stored.starts_with("enc1:")) << stored;
    EXPECT_EQ(stored.find("s3cr"), std::string::npos);
    // The three flags are stored as Y or N each, so success, fail and warning read "YNY".
    EXPECT_EQ(
        db.QueryText("SELECT \"emailOnSuccess\" || \"emailOnFail\" || \"emailOnWarning\" FROM \"System\""),
        "YNY");

    const TEmailSettingsItem e = TAppDB::readEmailSettings();
    const TEmailSettingsItem x = SampleSettings();
    EXPECT_EQ(e.senderName, x.senderName);
    EXPECT_EQ(e.senderAddress, x.senderAddress);
    EXPECT_EQ(e.recipientName, x.recipientName);
    EXPECT_EQ(e.recipientAddress, x.recipientAddress);
    EXPECT_EQ(e.smtpServer, x.smtpServer);
    EXPECT_EQ(e.smtpServerPort, 587);
    EXPECT_EQ(e.smtpServerEncryption, smtpTLS);
    EXPECT_EQ(e.smtpLoginID, x.smtpLoginID);
    EXPECT_EQ(e.smtpPassword, cPassword);
    EXPECT_TRUE(e.emailOnSuccess);
    EXPECT_EQ(e.emailSuccess, x.emailSuccess);
    EXPECT_FALSE(e.emailOnFail);
    EXPECT_EQ(e.emailFail, x.emailFail);
    EXPECT_TRUE(e.emailOnWarning);
    EXPECT_EQ(e.emailWarning, x.emailWarning);

    // The key lives beside the database, private to its owner, and never in the database itself.
    const std::string key = TSecretKeyFile::Path(sUserAppSupportPath);
    struct stat st {};
    ASSERT_EQ(::stat(key.c_str(), &st), 0);
    // The key file is readable and writable by its owner only and holds exactly 32 bytes.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    // The key's bytes must not occur anywhere in the database file.
    EXPECT_EQ(ReadFileText(db.sandbox.DatabasePath()).find(ReadFileText(key)), std::string::npos);
    EXPECT_EQ(AllLogText().find("s3cr"), std::string::npos);
}

TEST_F(AppDBEmailSettingsTest, EachSaveUsesAFreshNonceUnderTheSameKey) {
    TAppDB::updateEmailSettings(SampleSettings());
    const std::string first = StoredPassword();
    const std::string key = ReadFileText(TSecretKeyFile::Path(sUserAppSupportPath));
    // Saving the read-back settings must change the stored text while the key file stays byte for
    // byte the same, and the new text must still open to the password.
    TAppDB::updateEmailSettings(TAppDB::readEmailSettings());
    EXPECT_NE(StoredPassword(), first);
    EXPECT_EQ(ReadFileText(TSecretKeyFile::Path(sUserAppSupportPath)), key);
    EXPECT_EQ(TAppDB::readEmailSettings().smtpPassword, cPassword);
}

TEST_F(AppDBEmailSettingsTest, EmptyPasswordStaysEmptyWithoutAKey) {
    TEmailSettingsItem e = SampleSettings();
    e.smtpPassword = "";
    TAppDB::updateEmailSettings(e);
    EXPECT_EQ(StoredPassword(), "");
    EXPECT_EQ(TAppDB::readEmailSettings().smtpPassword, "");
    // Saving an empty password doesn't create a key file.
    EXPECT_FALSE(fs::exists(TSecretKeyFile::Path(sUserAppSupportPath)));
}

TEST_F(AppDBEmailSettingsTest, PlainPasswordOfAnEarlierInstallationIsReadAndProtectedAtTheNextSave) {
    SetStoredPassword("legacy;pass");
    TEmailSettingsItem e = TAppDB::readEmailSettings();
    EXPECT_EQ(e.smtpPassword, "legacy;pass");
    // Reading alone leaves the plain value in place; only a save seals it.
    EXPECT_EQ(StoredPassword(), "legacy;pass");

    e.smtpServer = "other.example.org";
    TAppDB::updateEmailSettings(e);
    EXPECT_TRUE(StoredPassword().starts_with("enc1:"));
    EXPECT_EQ(StoredPassword().find("legacy"), std::string::npos);
    EXPECT_EQ(TAppDB::readEmailSettings().smtpPassword, "legacy;pass");
}

TEST_F(AppDBEmailSettingsTest, UnrecoverablePasswordReadsAsEmptyWithALogLine) {
    TAppDB::updateEmailSettings(SampleSettings());
    const std::string good = StoredPassword();
    std::string sealed;
    // Skips the 5 characters of "enc1:" to get the sealed bytes. One bit in the middle is then
    // flipped for the tampered case.
    ASSERT_TRUE(DecodeBase64(good.substr(5), sealed));
    std::string flipped = sealed;
    flipped[flipped.size() / 2] ^= 0x01;
    const std::string keyPath = TSecretKeyFile::Path(sUserAppSupportPath);
    const std::string key = ReadFileText(keyPath);

    const struct {
        const char* name;
        std::string stored;
        std::string keyFile; // "-" removes the key file
    } cases[] = {
        {"prefix only", "enc1:", key},
        {"not base64", "enc1:***not base64***", key},
        {"too short", "enc1:" + EncodeBase64("short"), key},
        {"tampered", "enc1:" + EncodeBase64(flipped), key},
        {"truncated", "enc1:" + EncodeBase64(sealed.substr(0, sealed.size() - 1)), key},
        {"key missing", good, "-"},
        {"key of the wrong size", good, key.substr(0, 31)},
        {"another key", good, std::string(32, 'k')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetStoredPassword(c.stored);
        // The key file is removed and rewritten for each case, so every case starts from its own
        // key state.
        fs::remove(keyPath);
        if (c.keyFile != "-")
            WriteFileText(keyPath, c.keyFile);
        const size_t linesBefore = db.DbLog().size();
        TEmailSettingsItem e;
        ASSERT_NO_THROW(e = TAppDB::readEmailSettings());
        EXPECT_EQ(e.smtpPassword, "");
        EXPECT_EQ(e.smtpServer, "mail.example.org");
        const auto log = db.DbLog();
        // Each failed read adds exactly one log line, and the other fields still read normally.
        ASSERT_EQ(log.size(), linesBefore + 1);
        EXPECT_TRUE(log.back().starts_with("Unable to recover the SMTP password in readEmailSettings: "))
            << log.back();
    }
    EXPECT_EQ(AllLogText().find("s3cr"), std::string::npos);
}

TEST_F(AppDBEmailSettingsTest, PasswordThatCannotBeProtectedIsNotSavedInClear) {
    SetStoredPassword("legacy;pass");
    // Something that is not a key stands where the key file belongs.
    fs::create_directories(TSecretKeyFile::Path(sUserAppSupportPath));
    TAppDB::updateEmailSettings(SampleSettings());
    EXPECT_EQ(StoredPassword(), "");
    EXPECT_EQ(db.QueryText("SELECT \"smtpServer\" FROM \"System\""), "mail.example.org");
    const auto log = db.DbLog();
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(log.back().starts_with("Unable to protect the SMTP password in updateEmailSettings"))
        << log.back();
    EXPECT_EQ(AllLogText().find("s3cr"), std::string::npos);
}

TEST_F(AppDBEmailSettingsTest, AnotherProcessRecoversThePassword) {
    TAppDB::updateEmailSettings(SampleSettings());
    // The connection is closed before the fork, so the child opens its own. The child must recover
    // the password from the database and the key file alone.
    TAppDB::disconnectSQLDatabase();
    TForkedChild other([] { return TAppDB::readEmailSettings().smtpPassword == cPassword; });
    EXPECT_EQ(other.Wait(), 0);
}

TEST_F(AppDBEmailSettingsTest, MailFlagsAreReadWithStringToBoolean) {
    const struct {
        const char* stored;
        bool expected;
    } cases[] = {{"Y", true}, {"y", true}, {" t ", true}, {"Yes", false}, {"true", false}, {"", false}};
    for (const auto& c : cases) {
        TSqlStatement q(TAppDB::Connection(), "UPDATE \"System\" SET \"emailOnSuccess\" = ?1, "
                                              "\"emailOnFail\" = ?1, \"emailOnWarning\" = ?1");
        q.Bind(1, std::string(c.stored)).Execute();
        const TEmailSettingsItem e = TAppDB::readEmailSettings();
        EXPECT_EQ(e.emailOnSuccess, c.expected) << c.stored;
        EXPECT_EQ(e.emailOnFail, c.expected) << c.stored;
        EXPECT_EQ(e.emailOnWarning, c.expected) << c.stored;
    }
}

} // namespace
