#pragma once

#include "db/EmailSettingsItem.h"

#include <string>

// How the e-mail settings window maps its controls to the settings, and its test mail.

// The encryption list shows "none", "SSL", "TLS" (items 0, 1, 2) for the values 0, 2, 1.
// The item of a stored value; -1 for a value outside 0 to 2 (the list is then left as it is).
int EncryptionItemIndex(int iStored);
// The value of an item; any other index (nothing chosen) is no encryption.
TSmtpEncryption EncryptionForItem(int iItem);

constexpr int cDefaultSmtpPort = 25;
// What the port box (1 to 65535) shows for a stored port: the port, or 25 for one the box cannot hold
// (a fresh database stores 0), so that saving never writes a port that cannot be.
int ShownSmtpPort(int iStored);

// The test mail with the stored settings, sent as the worker sends its notification; the message for the
// user. sTrustedCAFile is empty except in tests.
std::string SendTestMail(const TEmailSettingsItem& settings, const std::string& sTrustedCAFile);

inline const std::string cTestMailSubject = "Test for checking email settings for Backup purposes";
inline const std::string cTestMailBody =
    "This is a test message from Tolvane.\n"
    "The sole purpose of this message is for testing that your backup solution can send you notification "
    "emails.\n"
    "If you received this email then it means that your email is correctly configured.";
inline const std::string cTestMailSent = "Test email has been send.";
