/*
 * Converts stored e-mail settings to what the settings window's controls hold and back, and sends
 * the test mail through the same account setup the worker uses.
 */
#include "desktop/email/EmailSettingsForm.h"

#include "mail/MailAccount.h"
#include "mail/MailSettingsCheck.h"

int EncryptionItemIndex(int iStored) {
    switch (iStored) {
    case smtpNoEncryption:
        return 0;
    case smtpSSL:
        return 1;
    case smtpTLS:
        return 2;
    default:
        return -1;
    }
}

TSmtpEncryption EncryptionForItem(int iItem) {
    switch (iItem) {
    case 1:
        return smtpSSL;
    case 2:
        return smtpTLS;
    default:
        return smtpNoEncryption;
    }
}

int ShownSmtpPort(int iStored) {
    // A stored 0 or 70000 shows as 25; a stored 587 shows as 587.
    return iStored >= 1 && iStored <= 65535 ? iStored : cDefaultSmtpPort;
}

std::string SendTestMail(const TEmailSettingsItem& settings, const std::string& sTrustedCAFile) {
    const std::string missing =
        MissingMailSettings(settings.smtpServer, settings.senderAddress, settings.recipientAddress);
    if (!missing.empty())
        return "The field " + missing + " appears to be empty.\nNo email has been send.";
    TSmtpAccount account = SmtpAccountFor(settings);
    account.sTrustedCAFile = sTrustedCAFile;
    const TMailMessage message{settings.senderName, settings.senderAddress, settings.recipientAddress,
                               cTestMailSubject, cTestMailBody};
    const TSmtpResult result = SendMail(account, message);
    // Only a sent outcome gives the fixed success text; any other outcome returns the mail layer's
    // own message.
    return result.eOutcome == soSent ? cTestMailSent : result.sMessage;
}
