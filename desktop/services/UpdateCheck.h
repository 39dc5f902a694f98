#pragma once

#include <string>

// The update check of the application menu: fetches the latest-version feed over https, compares its
// version with the program's and, for a newer one, offers to open its download address (https only) in
// the browser. Nothing is downloaded or run by the program. Every outcome is told in a message dialog.
class TUpdateCheck {
public:
    // True when a newer version was offered.
    bool HasNewVersion();

private:
    // The body of the last answer.
    std::string FResponseText;
};

inline const std::string cUpdateSecureConnectionFailed =
    "Error with secure connection to tolvane servers while trying to get info about the latest version.";
inline const std::string cUpdateUpToDate = "Your Tolvane is up to date.";
inline const std::string cUpdateDownloadCancelled = "Download cancelled.";
// The question for a newer version.
std::string NewVersionQuestion(const std::string& sVersion);
