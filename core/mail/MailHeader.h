#pragma once

#include <ctime>
#include <string>

// Header values are one line each: line breaks are removed, so no value can start a header of its own.

// The value as it goes into a header: unchanged when it is short printable ASCII, otherwise UTF-8
// encoded words (RFC 2047, base64), folded so that no line grows too long.
std::string EncodeHeaderText(const std::string& sText);
// "Name <address>" with the name quoted or encoded as it needs; the bare address when there is no name.
std::string FormatMailbox(const std::string& sName, const std::string& sAddress);
// The local time t as a mail date, "Tue, 05 Mar 2024 14:05:09 +0100", independent of the locale.
std::string MailDateText(std::time_t t);
