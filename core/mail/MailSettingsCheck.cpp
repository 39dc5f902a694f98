/*
 * Lists the empty required settings in a fixed order: an empty server and empty recipients give
 * "smtp server recipient address ".
 */
#include "mail/MailSettingsCheck.h"

std::string MissingMailSettings(const std::string& sServer, const std::string& sSenderAddress,
                                const std::string& sRecipients) {
    std::string missing;
    if (sServer.empty())
        missing += "smtp server ";
    if (sSenderAddress.empty())
        missing += "sender address ";
    if (sRecipients.empty())
        missing += "recipient address ";
    return missing;
}
