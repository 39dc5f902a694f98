/*
 * Saves and loads the e-mail notification settings in the System row. The assignment list and the
 * column list share one order, so parameters ?1 to ?15 and result columns 0 to 14 line up field by
 * field. The SMTP password goes through TSecretBox both ways: it is protected before writing, and
 * after reading it is revealed only when it is in protected form. A failure on either side logs a
 * line and yields an empty password instead of raising.
 */
#include "db/AppDBEmailSettings.h"

#include "db/AppDB.h"
#include "db/SystemRow.h"
#include "log/LogWriter.h"
#include "process/ProcessSettings.h"
#include "secrets/SecretBox.h"
#include "util/BooleanText.h"

namespace {

// These parameter numbers must match the Bind calls in updateEmailSettings; changing one without
// the other writes values into the wrong columns.
const char* const cEmailAssignments =
    "\"senderName\" = ?1, \"senderAddress\" = ?2, \"recipientName\" = ?3, "
    "\"recipientAddress\" = ?4, \"smtpServer\" = ?5, \"smtpServerPort\" = ?6, "
    "\"smtpServerEncryption\" = ?7, \"smtpLoginID\" = ?8, \"smtpPassword\" = ?9, "
    "\"emailOnSuccess\" = ?10, \"emailSuccess\" = ?11, \"emailOnFail\" = ?12, "
    "\"emailFail\" = ?13, \"emailOnWarning\" = ?14, \"emailWarning\" = ?15";

// The order matches cEmailAssignments, so column i in readEmailSettings is parameter i+1 in the
// update.
const char* const cEmailColumns =
    "\"senderName\", \"senderAddress\", \"recipientName\", \"recipientAddress\", "
    "\"smtpServer\", \"smtpServerPort\", \"smtpServerEncryption\", \"smtpLoginID\", "
    "\"smtpPassword\", \"emailOnSuccess\", \"emailSuccess\", \"emailOnFail\", "
    "\"emailFail\", \"emailOnWarning\", \"emailWarning\"";

// The column's text for a password: never the password itself. When it cannot be protected it is not
// saved at all, so no clear text is left behind.
std::string StoredPassword(const std::string& sPassword) {
    // An empty password stays empty and TSecretBox::Protect is not called.
    if (sPassword.empty())
        return {};
    std::string sProtected, sReason;
    if (TSecretBox::Protect(sPassword, sUserAppSupportPath, sProtected, sReason))
        return sProtected;
    WriteTextLogLine(
        "Unable to protect the SMTP password in updateEmailSettings, the password is not saved: " + sReason);
    return {};
}

std::string RecoveredPassword(const std::string& sStored) {
    // Text not in protected form is returned unchanged.
    if (!TSecretBox::IsProtected(sStored))
        return sStored;
    std::string sPlain, sReason;
    if (TSecretBox::Reveal(sStored, sUserAppSupportPath, sPlain, sReason))
        return sPlain;
    WriteTextLogLine("Unable to recover the SMTP password in readEmailSettings: " + sReason);
    return {};
}

} // namespace

namespace TAppDB {

void updateEmailSettings(const TEmailSettingsItem& email) {
    // This runs before the statement is built. After a failed protection the update binds empty
    // text, which clears any password stored before.
    const std::string sPassword = StoredPassword(email.smtpPassword);
    TSqlStatement q(Connection(), TSystemRow::UpdateSql(cEmailAssignments).c_str());
    q.Bind(1, email.senderName).Bind(2, email.senderAddress).Bind(3, email.recipientName);
    q.Bind(4, email.recipientAddress).Bind(5, email.smtpServer).Bind(6, email.smtpServerPort);
    q.Bind(7, static_cast<int>(email.smtpServerEncryption)).Bind(8, email.smtpLoginID).Bind(9, sPassword);
    q.Bind(10, BooleanToString(email.emailOnSuccess)).Bind(11, email.emailSuccess);
    q.Bind(12, BooleanToString(email.emailOnFail)).Bind(13, email.emailFail);
    q.Bind(14, BooleanToString(email.emailOnWarning)).Bind(15, email.emailWarning);
    q.Execute();
}

TEmailSettingsItem readEmailSettings() {
    TSqlStatement q(Connection(), TSystemRow::SelectSql(cEmailColumns).c_str());
    TEmailSettingsItem email;
    // With no System row, a default item goes back without a log line.
    if (!q.Step())
        return email;
    email.senderName = q.Text(0);
    email.senderAddress = q.Text(1);
    email.recipientName = q.Text(2);
    email.recipientAddress = q.Text(3);
    email.smtpServer = q.Text(4);
    email.smtpServerPort = static_cast<int>(q.Int(5));
    email.smtpServerEncryption = static_cast<TSmtpEncryption>(q.Int(6));
    email.smtpLoginID = q.Text(7);
    email.smtpPassword = RecoveredPassword(q.Text(8));
    // Flags are written with BooleanToString and read against cTrueWords, so the two must agree
    // for a flag to read back as it was saved.
    email.emailOnSuccess = StringToBoolean(q.Text(9), cTrueWords);
    email.emailSuccess = q.Text(10);
    email.emailOnFail = StringToBoolean(q.Text(11), cTrueWords);
    email.emailFail = q.Text(12);
    email.emailOnWarning = StringToBoolean(q.Text(13), cTrueWords);
    email.emailWarning = q.Text(14);
    return email;
}

} // namespace TAppDB
