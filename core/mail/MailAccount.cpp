/*
 * Copies the settings' server, port, encryption, login and password; timeouts and CA file keep the
 * account's defaults.
 */
#include "mail/MailAccount.h"

TSmtpAccount SmtpAccountFor(const TEmailSettingsItem& settings) {
    TSmtpAccount account;
    account.sServer = settings.smtpServer;
    account.iPort = settings.smtpServerPort;
    account.eEncryption = settings.smtpServerEncryption;
    account.sLoginID = settings.smtpLoginID;
    account.sPassword = settings.smtpPassword;
    return account;
}
