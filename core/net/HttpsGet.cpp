/*
 * Fetches one https address into memory and sorts the outcome into THttpsGetOutcome kinds, with
 * any exception turned into hgFailed. Fetch sets the handle's options once, then performs one
 * request per address. It follows redirects itself, so each target is checked for https and
 * counted against iMaxRedirects. The TBodySink shared with WriteBody is reset before each request,
 * so a redirect's body never reaches the result.
 */
#include "net/HttpsGet.h"

#include "net/CurlHandle.h"
#include "shell/Opener.h"
#include "util/StringUtil.h"

#include <exception>

namespace {

// handle lets the callback read the status. iLimit bounds sBody. bNotOK marks a non-200 answer
// whose body was refused, and bTooLarge a body past the limit.
struct TBodySink {
    CURL* handle = nullptr;
    size_t iLimit = 0;
    std::string sBody;
    bool bNotOK = false;
    bool bTooLarge = false;
};

// Stores the body of an answer with the status 200; any other answer, or a body past the limit, ends the
// transfer at once.
size_t WriteBody(char* data, size_t size, size_t count, void* userp) {
    // Returning fewer bytes than given makes libcurl end the transfer with a write error. A
    // redirect's body also ends here with bNotOK. Example: with a limit of 1000 and 900 held, 200
    // more bytes give 1100, which is too large.
    auto* sink = static_cast<TBodySink*>(userp);
    long status = 0;
    curl_easy_getinfo(sink->handle, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        sink->bNotOK = true;
        return 0;
    }
    const size_t n = size * count;
    if (sink->sBody.size() + n > sink->iLimit) {
        sink->bTooLarge = true;
        return 0;
    }
    sink->sBody.append(data, n);
    return n;
}

// A result without a body; the status is 0 when none was received.
THttpsGetResult Result(THttpsGetOutcome eOutcome, const std::string& sMessage, long iStatus = 0) {
    return {eOutcome, iStatus, "", sMessage};
}

bool IsRedirect(long iStatus) {
    return iStatus == 301 || iStatus == 302 || iStatus == 303 || iStatus == 307 || iStatus == 308;
}

void SetOptions(CURL* h, const THttpsGetRequest& request, TBodySink& sink, char* errorBuffer) {
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    // Redirects are followed here, one by one, so that each address is checked before it is fetched.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, request.iConnectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, request.iTotalTimeoutMs);
    curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.sTrustedCAFile.empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, request.sTrustedCAFile.c_str());
    curl_easy_setopt(h, CURLOPT_USERAGENT, request.sUserAgent.c_str());
    // Cookies live in memory for this one exchange and its redirects.
    curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");
    // libcurl refuses an answer whose announced size already passes the limit
    // (CURLE_FILESIZE_EXCEEDED). WriteBody covers bodies sent without a length.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.iMaxBodyBytes));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
}

THttpsGetResult Fetch(const THttpsGetRequest& request) {
    if (!IsHttpsAddress(request.sUrl))
        return Result(hgNotHttps, "The address " + request.sUrl + " is not an https address.");
    TCurlHandle curl = NewCurlHandle();
    if (!curl)
        return Result(hgFailed, "The network client could not be started.");
    CURL* h = curl.get();
    // The handle keeps pointers to sink and errorBuffer, so both must outlive every perform in the
    // loop below.
    TBodySink sink{h, request.iMaxBodyBytes, "", false, false};
    char errorBuffer[CURL_ERROR_SIZE] = "";
    SetOptions(h, request, sink, errorBuffer);

    std::string url = request.sUrl;
    for (int redirects = 0;; ++redirects) {
        sink = TBodySink{h, request.iMaxBodyBytes, "", false, false};
        errorBuffer[0] = '\0';
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        const CURLcode code = curl_easy_perform(h);
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        // libcurl's own message in the error buffer is preferred over the generic text of the
        // code.
        const std::string detail = *errorBuffer ? errorBuffer : curl_easy_strerror(code);
        if (sink.bTooLarge || code == CURLE_FILESIZE_EXCEEDED)
            return Result(hgTooLarge,
                          "The answer is larger than " + std::to_string(request.iMaxBodyBytes) + " bytes.",
                          status);
        if (code == CURLE_PEER_FAILED_VERIFICATION)
            return Result(hgCertificateRejected, detail);
        // An error caused by WriteBody refusing a non-200 body is not a failure here: the status
        // decides below.
        if (code != CURLE_OK && !sink.bNotOK)
            return Result(hgFailed, detail, status);
        if (IsRedirect(status)) {
            char* next = nullptr;
            curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &next);
            if (!next || !*next)
                return Result(hgFailed, "The server redirected without saying where to.", status);
            if (!IsHttpsAddress(next))
                return Result(hgNotHttps,
                              "The server redirected to " + StripLineBreaks(next) +
                                  ", which is not an https address.",
                              status);
            // redirects counts the ones already followed, so with iMaxRedirects 2 the third
            // redirect answer is refused.
            if (redirects >= request.iMaxRedirects)
                return Result(hgTooManyRedirects,
                              "The server redirected more than " + std::to_string(request.iMaxRedirects) +
                                  " times.",
                              status);
            url = next;
            continue;
        }
        if (status != 200)
            return Result(hgStatus,
                          "The server answered with the HTTP status " + std::to_string(status) + ".", status);
        return {hgOK, status, std::move(sink.sBody), ""};
    }
}

} // namespace

THttpsGetResult HttpsGet(const THttpsGetRequest& request) {
    try {
        return Fetch(request);
    } catch (const std::exception& e) {
        return Result(hgFailed, e.what());
    }
}
