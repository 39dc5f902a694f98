#pragma once

#include <string>

// The names of the required mail settings that are empty, each followed by a blank, in the order
// "smtp server ", "sender address ", "recipient address "; empty when all three are given.
std::string MissingMailSettings(const std::string& sServer, const std::string& sSenderAddress,
                                const std::string& sRecipients);
