/*
 * Turns a TMailMessage into the text handed to the SMTP client and makes its Message-ID. The body
 * is split into lines whatever their endings. When every line is NUL-free ASCII of at most 998
 * bytes, the body goes unchanged as 7bit; otherwise every line goes as quoted-printable. Header
 * values come from the MailHeader encoders, and an overlong To list is folded one address per
 * line.
 */
#include "mail/MailMessage.h"

#include "mail/MailAddress.h"
#include "mail/MailHeader.h"
#include "util/StringUtil.h"

#include <algorithm>
#include <cctype>
#include <openssl/rand.h>
#include <stdexcept>
#include <vector>

namespace {

// SMTP limits a line to 1000 octets with its CRLF.
constexpr size_t cMaxSevenBitLine = 998;
// Quoted-printable's limit for an encoded line, its CRLF not counted.
constexpr size_t cMaxQuotedPrintableLine = 76;
// Above this length the To header puts each address on a line of its own.
constexpr size_t cMaxHeaderLine = 78;

// The body's lines; CRLF, a lone LF and a lone CR all end a line.
std::vector<std::string> BodyLines(const std::string& sBody) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < sBody.size(); ++i) {
        const char c = sBody[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            // CR then LF is one ending, so "a\r\nb" gives two lines while "a\r\rb" gives three.
            if (c == '\r' && i + 1 < sBody.size() && sBody[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    // A trailing break adds no empty last line: "a\nb\n" and "a\nb" both give two lines.
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

bool FitsSevenBit(const std::vector<std::string>& lines) {
    return std::all_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.size() <= cMaxSevenBitLine && std::all_of(l.begin(), l.end(), [](char c) {
                   const auto u = static_cast<unsigned char>(c);
                   return u != 0 && u < 0x80;
               });
    });
}

// One line in quoted-printable, with soft breaks so that no encoded line passes 76 characters.
std::string QuotedPrintableLine(const std::string& line) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    size_t width = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const auto u = static_cast<unsigned char>(line[i]);
        const bool last = i + 1 == line.size();
        // Blanks at the end of a line may be dropped in transit, so they are encoded there.
        const bool literal = (u >= 33 && u <= 126 && u != '=') || ((u == ' ' || u == '\t') && !last);
        const std::string piece =
            literal ? std::string(1, static_cast<char>(u)) : std::string{'=', hex[u >> 4], hex[u & 0x0F]};
        // Keep room for the "=" of a soft break unless this is the line's last piece.
        if (width + piece.size() > cMaxQuotedPrintableLine - (last ? 0 : 1)) {
            // For a line of 80 "x", the 76th piece would leave no room for the "=", so it moves to
            // a second line: 75 characters plus "=", then 5. An "=3D" piece is never split.
            out += "=\r\n";
            width = 0;
        }
        out += piece;
        width += piece.size();
    }
    return out;
}

std::string RecipientsHeader(const std::string& sRecipients) {
    std::vector<std::string> addresses;
    for (const std::string& a : SplitAddressList(sRecipients))
        addresses.push_back(StripLineBreaks(a));
    std::string oneLine;
    for (const std::string& a : addresses)
        oneLine += (oneLine.empty() ? "" : ", ") + a;
    // The 4 counts "To: ": a joined list of 74 characters stays on one 78-character line, while 75
    // folds.
    if (oneLine.size() + 4 <= cMaxHeaderLine)
        return oneLine;
    std::string folded;
    for (const std::string& a : addresses)
        folded += (folded.empty() ? "" : ",\r\n ") + a;
    return folded;
}

std::string SenderDomain(const std::string& sSenderAddress) {
    const auto at = sSenderAddress.rfind('@');
    // With no "@", no domain after the last one, or any byte in the domain other than letters,
    // digits, "." and "-", the identifier's domain is "localhost".
    if (at == std::string::npos || at + 1 == sSenderAddress.size())
        return "localhost";
    const std::string domain = sSenderAddress.substr(at + 1);
    const bool plain = std::all_of(domain.begin(), domain.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
    });
    return plain ? domain : "localhost";
}

} // namespace

std::string ComposeMailText(const TMailMessage& message, std::time_t tDate, const std::string& sMessageId) {
    const std::vector<std::string> lines = BodyLines(message.sBody);
    const bool sevenBit = FitsSevenBit(lines);
    std::string text;
    text += "Date: " + MailDateText(tDate) + "\r\n";
    text += "From: " + FormatMailbox(message.sSenderName, message.sSenderAddress) + "\r\n";
    text += "To: " + RecipientsHeader(message.sRecipients) + "\r\n";
    text += "Subject: " + EncodeHeaderText(message.sSubject) + "\r\n";
    text += "Message-ID: " + StripLineBreaks(sMessageId) + "\r\n";
    text += "MIME-Version: 1.0\r\n";
    text += "Content-Type: text/plain; charset=UTF-8\r\n";
    // One encoding holds for the whole body, so one long or non-ASCII line turns every line into
    // quoted-printable.
    text += std::string("Content-Transfer-Encoding: ") + (sevenBit ? "7bit" : "quoted-printable") + "\r\n";
    text += "\r\n";
    for (const std::string& line : lines)
        text += (sevenBit ? line : QuotedPrintableLine(line)) + "\r\n";
    return text;
}

std::string NewMessageId(const std::string& sSenderAddress) {
    unsigned char bytes[16];
    // Without 16 bytes from OpenSSL's generator no identifier is made; in SendMail the exception
    // becomes a failed result.
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw std::runtime_error("no random bytes for a message identifier");
    static const char hex[] = "0123456789abcdef";
    std::string id;
    for (unsigned char b : bytes) {
        id += hex[b >> 4];
        id += hex[b & 0x0F];
    }
    return "<" + id + "@" + SenderDomain(sSenderAddress) + ">";
}
