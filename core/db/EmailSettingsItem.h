#pragma once

#include "types/SharedTypes.h"

#include <string>

// The e-mail notification settings of the System row. smtpPassword is the password as the user entered
// it; the database only ever holds its protected form.
struct TEmailSettingsItem {
    std::string senderName;
    std::string senderAddress;
    std::string recipientName;
    std::string recipientAddress;
    std::string smtpServer;
    int smtpServerPort = 0;
    TSmtpEncryption smtpServerEncryption = smtpNoEncryption;
    std::string smtpLoginID;
    std::string smtpPassword;
    bool emailOnSuccess = false;
    std::string emailSuccess;
    bool emailOnFail = false;
    std::string emailFail;
    bool emailOnWarning = false;
    std::string emailWarning;
};
