#include "mail/SmtpSender.h"

#include "mail/MailAddress.h"
#include "mail/SmtpServerAddress.h"
#include "util/StringUtil.h"

#include <algorithm>
#include <cstring>
#include <curl/curl.h>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace {

TSmtpResult Failed(const std::string& sMessage, const std::string& sDetail = {}) {
    return {soFailed, sMessage, sDetail};
}

// What must hold before any connection is made; nothing when the mail may go.
std::optional<TSmtpResult> CheckBeforeConnecting(const TSmtpAccount& account, const TMailMessage& message,
                                                 const std::vector<std::string>& recipients) {
    // The host is shown only without line breaks, so it cannot forge a second log line.
    const std::string host = StripLineBreaks(account.sServer);
    if (!IsValidServerHost(account.sServer))
        return Failed("Unable to send email, the smtp server \"" + host + "\" is not a valid host name.");
    if (account.iPort < 1 || account.iPort > 65535)
        return Failed("Unable to send email, the smtp server port " + std::to_string(account.iPort) +
                      " is not valid.");
    if (account.eEncryption != smtpNoEncryption && account.eEncryption != smtpTLS &&
        account.eEncryption != smtpSSL)
        return Failed("Unable to send email, the encryption setting " + std::to_string(account.eEncryption) +
                      " is not known.");
    if (!IsPlainMailAddress(Trim(message.sSenderAddress)))
        return Failed("Unable to send email, the sender address \"" +
                      StripLineBreaks(message.sSenderAddress) + "\" is not a valid email address.");
    if (recipients.empty())
        return Failed("Unable to send email, no recipient address is given.");
    for (const std::string& r : recipients)
        if (!IsPlainMailAddress(r))
            return Failed("Unable to send email, the recipient address \"" + StripLineBreaks(r) +
                          "\" is not a valid email address.");
    // A login sent in the clear is only acceptable when it never leaves this computer.
    if (account.eEncryption == smtpNoEncryption && SmtpLoginWanted(account.sLoginID, account.sPassword) &&
        !IsLoopbackHost(account.sServer))
        return Failed("Unable to send email, the login for the smtp server \"" + host +
                      "\" would travel unencrypted. Choose TLS or SSL encryption.");
    return std::nullopt;
}

void GlobalInitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TCurlDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct TSlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Hands the composed message to the client piece by piece.
struct TUploadSource {
    const std::string* text;
    size_t pos = 0;
};

size_t ReadUpload(char* buffer, size_t size, size_t count, void* userp) {
    auto* src = static_cast<TUploadSource*>(userp);
    const size_t n = std::min(size * count, src->text->size() - src->pos);
    std::memcpy(buffer, src->text->data() + src->pos, n);
    src->pos += n;
    return n;
}

// With a login set, the mail goes only after the login: a server that offers none (the mail client would
// then send the mail without it) ends the exchange before the mail is sent. The exchange is followed
// through the commands the client sends and the server's answers, and the server's answer to the greeting
// (EHLO, or HELO when that is refused) decides: it must name AUTH, as the client requires to log in. With
// STARTTLS the answer that counts is the one after the switch to TLS.
class TLoginWatch {
public:
    TLoginWatch(bool bLoginWanted, bool bStartTls) : m_bLoginWanted(bLoginWanted), m_bStartTls(bStartTls) {}

    bool Refused() const { return m_bRefused; }

    // A command as it was sent: only its first word is looked at (the login's are never kept).
    void Sent(std::string_view command) {
        m_lastCommand = UpperCase(std::string(command.substr(0, command.find_first_of(" \r\n"))));
        if (m_lastCommand == "EHLO" || m_lastCommand == "HELO")
            m_bAuthOffered = false;
        if (m_lastCommand == "STARTTLS")
            m_bSentStartTls = true;
    }

    // One line of the server's answer; false ends the exchange.
    bool Answered(std::string_view line) {
        if (m_lastCommand != "EHLO" && m_lastCommand != "HELO")
            return true;
        if (line.size() >= 8 && line.substr(4, 4) == "AUTH")
            m_bAuthOffered = true;
        const bool bLastLine = line.size() < 4 || line[3] != '-';
        if (!bLastLine || !line.starts_with("2") || !m_bLoginWanted || m_bAuthOffered)
            return true;
        if (m_bStartTls && !m_bSentStartTls)
            return true;
        m_bRefused = true;
        return false;
    }

private:
    bool m_bLoginWanted;
    bool m_bStartTls;
    bool m_bSentStartTls = false;
    bool m_bAuthOffered = false;
    bool m_bRefused = false;
    std::string m_lastCommand;
};

int WatchCommands(CURL*, curl_infotype type, char* data, size_t size, void* userp) {
    if (type == CURLINFO_HEADER_OUT)
        static_cast<TLoginWatch*>(userp)->Sent(std::string_view(data, size));
    return 0;
}

size_t WatchAnswers(char* buffer, size_t size, size_t count, void* userp) {
    const size_t n = size * count;
    return static_cast<TLoginWatch*>(userp)->Answered(std::string_view(buffer, n)) ? n : 0;
}

TSmtpResult ResultOf(CURLcode code, const char* errorBuffer) {
    const std::string detail = *errorBuffer ? errorBuffer : curl_easy_strerror(code);
    switch (code) {
    case CURLE_OK:
        return {soSent, "", ""};
    // A server that cannot be reached, or whose TLS or certificate does not hold, is a refused connection.
    case CURLE_USE_SSL_FAILED:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
        return {soNotConnected, cMailNotConnected, detail};
    case CURLE_LOGIN_DENIED:
        return {soLoginRefused, cMailLoginRefused, detail};
    default:
        return Failed(detail);
    }
}

TSmtpResult Transfer(const TSmtpAccount& account, const TMailMessage& message,
                     const std::vector<std::string>& recipients) {
    GlobalInitOnce();
    std::unique_ptr<CURL, TCurlDeleter> curl(curl_easy_init());
    if (!curl)
        return Failed("Unable to send email, the mail client could not be started.");
    CURL* h = curl.get();

    curl_slist* list = nullptr;
    for (const std::string& r : recipients) {
        curl_slist* next = curl_slist_append(list, r.c_str());
        if (!next) {
            curl_slist_free_all(list);
            return Failed("Unable to send email, out of memory.");
        }
        list = next;
    }
    const std::unique_ptr<curl_slist, TSlistDeleter> rcpt(list);

    TMailMessage composed = message;
    composed.sSenderAddress = Trim(message.sSenderAddress);
    const std::string text =
        ComposeMailText(composed, std::time(nullptr), NewMessageId(composed.sSenderAddress));
    TUploadSource source{&text};
    char errorBuffer[CURL_ERROR_SIZE] = "";
    const std::string url = SmtpUrl(account.sServer, account.iPort, account.eEncryption == smtpSSL);

    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // The mail goes straight to the server the user named, never through a proxy from the environment.
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, account.iConnectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, account.iTotalTimeoutMs);
    // "TLS" insists on STARTTLS: a server that does not offer it gets neither the login nor the message.
    curl_easy_setopt(h, CURLOPT_USE_SSL,
                     account.eEncryption == smtpNoEncryption ? long(CURLUSESSL_NONE) : long(CURLUSESSL_ALL));
    curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!account.sTrustedCAFile.empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, account.sTrustedCAFile.c_str());
    const bool bLogin = SmtpLoginWanted(account.sLoginID, account.sPassword);
    if (bLogin) {
        curl_easy_setopt(h, CURLOPT_USERNAME, account.sLoginID.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, account.sPassword.c_str());
    }
    TLoginWatch watch(bLogin, account.eEncryption == smtpTLS);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, WatchCommands);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &watch);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, WatchAnswers);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &watch);
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, composed.sSenderAddress.c_str());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt.get());
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, ReadUpload);
    curl_easy_setopt(h, CURLOPT_READDATA, &source);

    const CURLcode code = curl_easy_perform(h);
    if (watch.Refused())
        return {soLoginRefused, cMailLoginRefused, "the server offers no login (AUTH)"};
    return ResultOf(code, errorBuffer);
}

} // namespace

bool SmtpLoginWanted(const std::string& sLoginID, const std::string& sPassword) {
    return !Trim(sLoginID).empty() || !Trim(sPassword).empty();
}

TSmtpResult SendMail(const TSmtpAccount& account, const TMailMessage& message) {
    try {
        const std::vector<std::string> recipients = SplitAddressList(message.sRecipients);
        if (auto refused = CheckBeforeConnecting(account, message, recipients))
            return *refused;
        return Transfer(account, message, recipients);
    } catch (const std::exception& e) {
        return Failed(std::string("Unable to send email, ") + e.what());
    }
}
