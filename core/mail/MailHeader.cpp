/*
 * Builds header values that stay on one line. EncodeHeaderText and FormatMailbox strip line breaks
 * first, keep short printable ASCII as typed, and turn anything else into base64 UTF-8 encoded
 * words of at most 39 bytes each, joined by CRLF and a blank so that readers unfold them. A plain
 * mailbox name that is not atom text is quoted instead. MailDateText uses fixed English names, so
 * the locale plays no part.
 */
#include "mail/MailHeader.h"

#include "util/StringUtil.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <openssl/evp.h>

namespace {

// Longer plain values are encoded too, because encoded words fold where a plain value cannot.
constexpr size_t cMaxPlainHeaderText = 900;
// 39 bytes give 52 base64 characters, so each encoded word stays well inside 75 characters.
constexpr size_t cEncodedWordBytes = 39;

bool IsPrintableAscii(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

bool NeedsEncoding(const std::string& s) {
    // A plain value that looked like an encoded word would be decoded by the reader's program.
    return !IsPrintableAscii(s) || s.size() > cMaxPlainHeaderText || s.find("=?") != std::string::npos;
}

std::string Base64(const std::string& bytes) {
    // Four characters per three bytes, rounded up, plus room for the NUL that EVP_EncodeBlock
    // appends; n counts the characters without it.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string EncodedWords(const std::string& s) {
    std::string out;
    size_t pos = 0;
    while (pos < s.size()) {
        // With two-byte characters starting at pos, a cut at 39 lands on a continuation byte, so
        // end backs off to 38; at least one byte is always taken.
        size_t end = std::min(s.size(), pos + cEncodedWordBytes);
        // Never cut a character in two: back off to the start of the character that crosses the limit.
        while (end < s.size() && end > pos + 1 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80)
            --end;
        if (!out.empty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + Base64(s.substr(pos, end - pos)) + "?=";
        pos = end;
    }
    return out;
}

bool IsAtomText(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) {
        // A dot, comma, "@" or quote forces quoting; letters, digits, blanks and the atom specials
        // do not.
        return std::isalnum(static_cast<unsigned char>(c)) || c == ' ' ||
               std::strchr("!#$%&'*+-/=?^_`{|}~", c);
    });
}

std::string QuotedString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace

std::string EncodeHeaderText(const std::string& sText) {
    const std::string t = StripLineBreaks(sText);
    return NeedsEncoding(t) ? EncodedWords(t) : t;
}

std::string FormatMailbox(const std::string& sName, const std::string& sAddress) {
    const std::string address = StripLineBreaks(sAddress);
    const std::string name = Trim(StripLineBreaks(sName));
    if (name.empty())
        return address;
    if (NeedsEncoding(name))
        return EncodedWords(name) + " <" + address + ">";
    // Non-ASCII names were encoded above; what is left goes bare or quoted.
    return (IsAtomText(name) ? name : QuotedString(name)) + " <" + address + ">";
}

std::string MailDateText(std::time_t t) {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    ::localtime_r(&t, &tm);
    // tm_gmtoff is seconds east of UTC: -16200 gives -270 minutes and "-0430".
    const long offsetMinutes = tm.tm_gmtoff / 60;
    const long absMinutes = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", days[tm.tm_wday],
                  tm.tm_mday, months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  offsetMinutes < 0 ? '-' : '+', absMinutes / 60, absMinutes % 60);
    return buf;
}
