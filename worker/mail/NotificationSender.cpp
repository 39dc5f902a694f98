/*
 * Checks that the server, sender and recipients are filled in before sending, then sends through
 * SendMail and logs each step; the returned text is empty only when the mail went out.
 */
#include "worker/mail/NotificationSender.h"

#include "log/LogWriter.h"
#include "mail/MailSettingsCheck.h"

std::string SendNotificationMail(const TSmtpAccount& account, const TMailMessage& message) {
    const std::string missing =
        MissingMailSettings(account.sServer, message.sSenderAddress, message.sRecipients);
    if (!missing.empty()) {
        const std::string text =
            "Unable to send email, a required field is empty. Missing " + missing + "settings.";
        WriteSysLogLine(text);
        return text;
    }
    WriteSysLogLine("Preparing to send notification email");
    const TSmtpResult result = SendMail(account, message);
    if (result.eOutcome == soSent) {
        WriteSysLogLine("email has been send.");
        return "";
    }
    // The short message is returned, while the detail, when there is one, reaches only the log.
    WriteSysLogLine(result.sMessage);
    if (!result.sDetail.empty())
        WriteSysLogLine(result.sDetail);
    return result.sMessage;
}
