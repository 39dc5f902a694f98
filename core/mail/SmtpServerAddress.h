#pragma once

#include <string>

// A host that may stand in the server's address as typed by the user: a name of letters, digits, "-" and
// "." or an IP address (IPv6 with or without its brackets). Anything else could change what the address
// says (a user part, a path, a second port).
bool IsValidServerHost(const std::string& sHost);
// Whether the host is this computer itself, judged from the text alone, without any lookup: "localhost",
// an IPv4 address in 127.0.0.0/8 or the IPv6 loopback address (also IPv4-mapped).
bool IsLoopbackHost(const std::string& sHost);
// "smtp://host:port" or "smtps://host:port" for a valid host, IPv6 addresses in brackets.
std::string SmtpUrl(const std::string& sHost, int iPort, bool bImplicitTls);
