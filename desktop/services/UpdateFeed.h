#pragma once

#include <string>

// The latest-version feed: a document whose root element has the children "latest" (the version),
// "latest-url" (where to download it) and "latest-notes" (release notes, not used), names compared in
// lower case; other children and all attributes are ignored, and of a name given twice the last counts.
struct TUpdateInfo {
    std::string version;
    std::string DownloadURL;
    std::string infoURL;
};

void clearInfo(TUpdateInfo& info);

// Reads the feed into info (emptied first); false with the reason when the text is not a well-formed
// document with a root element.
bool ReadUpdateInfo(const std::string& sFeed, TUpdateInfo& info, std::string& sError);

enum TVersionComparison { vcNewer, vcNotNewer, vcError };

// Whether the feed's version (trimmed) is newer than sCurrent: major, minor and the rest compared as whole
// numbers, in that order, each part converted only when the comparison reaches it. An empty feed version is
// not newer. A part that is reached and is not a whole number (an empty one, which a version of fewer than
// three parts gives, included) is an error, with its reason in sError.
TVersionComparison IsVersionNewer(const TUpdateInfo& info, const std::string& sCurrent, std::string& sError);
