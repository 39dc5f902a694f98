#pragma once

#include <ctime>
#include <string>

// One plain-text mail as the programs send it.
struct TMailMessage {
    std::string sSenderName;
    std::string sSenderAddress;
    std::string sRecipients; // one address or several separated by commas
    std::string sSubject;
    std::string sBody; // lines ending in LF (or CRLF)
};

// The whole message as it is handed to the SMTP client: the headers (Date, From, To, Subject, Message-ID,
// MIME-Version, Content-Type, Content-Transfer-Encoding), an empty line and the body, every line ending in
// CRLF. The body travels as 7bit when it is short-lined ASCII, else as quoted-printable UTF-8. Lines that
// begin with a dot are left to the SMTP client, which doubles the dot on the wire.
std::string ComposeMailText(const TMailMessage& message, std::time_t tDate, const std::string& sMessageId);
// A new unique "<...@domain>" identifier, the domain taken from the sender's address when it has a plain one.
std::string NewMessageId(const std::string& sSenderAddress);
