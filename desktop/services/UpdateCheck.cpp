/*
 * Runs the menu's update check. HasNewVersion fetches the feed at the configured address over
 * https, hands the body to the feed reader and the version comparison, and turns each outcome into
 * one information dialog through Tell. Only a newer version with an https download address reaches
 * the Yes/No question, and only a Yes passes that address to the external opener.
 */
#include "desktop/services/UpdateCheck.h"

#include "desktop/services/ExternalOpener.h"
#include "desktop/services/NetworkSettings.h"
#include "desktop/services/UpdateFeed.h"
#include "gui/MessageDialogs.h"
#include "log/LogWriter.h"
#include "net/HttpsGet.h"
#include "process/ProcessSettings.h"
#include "shell/Opener.h"
#include "util/StringUtil.h"

namespace {

const char* const cUserAgent = "tolvane URI Client/1.0";

void Tell(const std::string& sText) {
    TMessageDialogs::Information(sText);
}

} // namespace

std::string NewVersionQuestion(const std::string& sVersion) {
    return "Version " + sVersion + " is available.\n" +
           "Do you want to download this new version to your download folder now?\n\n" +
           "Select Yes to start the download.\nSelect No to cancel.";
}

// Returns true whenever the feed names a newer version, even when its address was refused and
// nothing was opened. Every failure, and the up-to-date case, returns false.
bool TUpdateCheck::HasNewVersion() {
    // Cleared first, so a failed fetch leaves no body from an earlier check.
    FResponseText.clear();
    THttpsGetRequest request;
    request.sUrl = NetworkSettings().sUpdateFeedAddress;
    request.sUserAgent = cUserAgent;
    request.sTrustedCAFile = NetworkSettings().sTrustedCAFile;
    const THttpsGetResult answer = HttpsGet(request);
    // A rejected certificate writes the connection's own message only to the log and shows the
    // fixed text. Any other failure shows its message in the dialog.
    if (answer.eOutcome == hgCertificateRejected) {
        WriteAppLogLine("Update check: " + answer.sMessage);
        Tell(cUpdateSecureConnectionFailed);
        return false;
    }
    if (answer.eOutcome != hgOK) {
        Tell("Unable to get info about the latest version: " + answer.sMessage);
        return false;
    }
    FResponseText = answer.sBody;

    TUpdateInfo info;
    std::string error;
    if (!ReadUpdateInfo(FResponseText, info, error)) {
        Tell(error);
        return false;
    }
    const TVersionComparison comparison = IsVersionNewer(info, sAppVersion, error);
    if (comparison == vcError) {
        Tell(error);
        return false;
    }
    if (comparison == vcNotNewer) {
        Tell(cUpdateUpToDate);
        return false;
    }
    // Feed text goes into dialog texts, so it is trimmed and stripped of line breaks first.
    const std::string version = StripLineBreaks(Trim(info.version));
    // Only a secure address ever reaches the browser: the feed is outside input.
    if (!IsHttpsAddress(info.DownloadURL)) {
        Tell("Version " + version +
             " is available, but its download address is not a secure https address, so it was not opened.");
        return true;
    }
    if (TMessageDialogs::YesNo(NewVersionQuestion(version), TDialogAnswer::daYes) == TDialogAnswer::daYes)
        OpenExternal(info.DownloadURL);
    else
        Tell(cUpdateDownloadCancelled);
    return true;
}
