/*
 * Judges server host text as typed, without any lookup, and builds the URL the mail client
 * connects to. IPv6 addresses are recognised by inet_pton once surrounding brackets are dropped,
 * and they are put back in brackets in the URL so the colon before the port stays unambiguous.
 */
#include "mail/SmtpServerAddress.h"

#include "util/StringUtil.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <netinet/in.h>

namespace {

std::string WithoutBrackets(const std::string& sHost) {
    if (sHost.size() >= 2 && sHost.front() == '[' && sHost.back() == ']')
        return sHost.substr(1, sHost.size() - 2);
    return sHost;
}

bool ParseIPv6(const std::string& sHost, in6_addr& out) {
    return ::inet_pton(AF_INET6, WithoutBrackets(sHost).c_str(), &out) == 1;
}

bool IsHostName(const std::string& s) {
    // 253 is the longest DNS name; the character set keeps out a user part, a path or a port.
    return !s.empty() && s.size() <= 253 && s.front() != '-' && s.front() != '.' &&
           std::all_of(s.begin(), s.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
           });
}

} // namespace

bool IsValidServerHost(const std::string& sHost) {
    in6_addr v6{};
    return IsHostName(sHost) || ParseIPv6(sHost, v6);
}

bool IsLoopbackHost(const std::string& sHost) {
    if (SameText(sHost, "localhost"))
        return true;
    in_addr v4{};
    if (::inet_pton(AF_INET, sHost.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (!ParseIPv6(sHost, v6))
        return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6))
        return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

std::string SmtpUrl(const std::string& sHost, int iPort, bool bImplicitTls) {
    in6_addr v6{};
    const std::string host =
        !IsHostName(sHost) && ParseIPv6(sHost, v6) ? "[" + WithoutBrackets(sHost) + "]" : sHost;
    return std::string(bImplicitTls ? "smtps://" : "smtp://") + host + ":" + std::to_string(iPort);
}
