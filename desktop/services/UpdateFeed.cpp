/*
 * Reads the latest-version feed and decides whether its version beats the running one.
 * ReadUpdateInfo parses the document with pugixml into a TUpdateInfo. IsVersionNewer splits both
 * versions at their first two dots with Split and compares the three parts in turn through
 * Compare. Compare converts each part with ToNumber, which fills the error text for the first part
 * that is not a whole number.
 */
#include "desktop/services/UpdateFeed.h"

#include "util/StringUtil.h"

#include <pugixml.hpp>

namespace {

// The text before the first "." (all of it when there is none is not a part: it gives an empty one), and
// what follows that ".".
struct TVersionParts {
    std::string major, minor, rest;
};

std::string TextBeforeDot(const std::string& s) {
    const size_t dot = s.find('.');
    return dot == std::string::npos ? std::string() : s.substr(0, dot);
}

std::string WithoutFirst(const std::string& s, const std::string& what) {
    const size_t at = s.find(what);
    return at == std::string::npos ? s : s.substr(0, at) + s.substr(at + what.size());
}

// Example: "1.2.3" gives major "1"; removing "1." leaves "2.3", so minor is "2" and rest is "3".
// "4.5" gives major "4", an empty minor and rest "5". A version without a dot gives an empty
// major, and the rest is all the text after the second dot.
TVersionParts Split(const std::string& sVersion) {
    TVersionParts parts;
    parts.major = TextBeforeDot(sVersion);
    // The removed "major." is always found at the start, since major is exactly the text before
    // the first dot.
    const std::string afterMajor = WithoutFirst(sVersion, parts.major + ".");
    parts.minor = TextBeforeDot(afterMajor);
    parts.rest = WithoutFirst(afterMajor, parts.minor + ".");
    return parts;
}

bool ToNumber(const std::string& sPart, const std::string& sVersion, long long& iValue, std::string& sError) {
    if (TryStrToInt64(sPart, iValue))
        return true;
    sError = "The version " + sVersion + " cannot be compared: \"" + sPart + "\" is not a whole number.";
    return false;
}

// -1, 0 or 1 as latest is smaller, equal or greater; nothing when a part is not a number.
bool Compare(const std::string& sLatestPart, const std::string& sLatest, const std::string& sCurrentPart,
             const std::string& sCurrent, int& iOrder, std::string& sError) {
    long long latest = 0, current = 0;
    // The current part is converted only when the latest part was, so sError names the first
    // failing part, latest before current.
    if (!ToNumber(sLatestPart, sLatest, latest, sError) || !ToNumber(sCurrentPart, sCurrent, current, sError))
        return false;
    iOrder = latest > current ? 1 : latest < current ? -1 : 0;
    return true;
}

} // namespace

void clearInfo(TUpdateInfo& info) {
    info = TUpdateInfo();
}

bool ReadUpdateInfo(const std::string& sFeed, TUpdateInfo& info, std::string& sError) {
    // Emptied before parsing, so an element missing from the feed leaves its field empty rather
    // than holding a value from an earlier read.
    clearInfo(info);
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(sFeed.data(), sFeed.size());
    if (!parsed) {
        sError =
            std::string("The version information is not a valid document: ") + parsed.description() + ".";
        return false;
    }
    const pugi::xml_node root = doc.document_element();
    if (!root) {
        sError = "The version information holds no document.";
        return false;
    }
    // Only direct element children of the root are read; comments, text and deeper elements are
    // skipped.
    for (const pugi::xml_node& child : root.children()) {
        if (child.type() != pugi::node_element)
            continue;
        const std::string name = LowerCase(child.name());
        if (name == "latest")
            info.version = child.text().get();
        else if (name == "latest-url")
            info.DownloadURL = child.text().get();
        else if (name == "latest-notes")
            info.infoURL = child.text().get();
    }
    return true;
}

TVersionComparison IsVersionNewer(const TUpdateInfo& info, const std::string& sCurrent, std::string& sError) {
    const std::string latest = Trim(info.version);
    if (latest.empty())
        return vcNotNewer;
    const TVersionParts l = Split(latest);
    const TVersionParts c = Split(sCurrent);
    int order = 0;
    if (!Compare(l.major, latest, c.major, sCurrent, order, sError))
        return vcError;
    // Minor and rest are reached only while the parts so far are equal. For example, "2.x" against
    // "1.0.0" is newer without "x" ever being converted.
    if (order == 0 && !Compare(l.minor, latest, c.minor, sCurrent, order, sError))
        return vcError;
    if (order == 0 && !Compare(l.rest, latest, c.rest, sCurrent, order, sError))
        return vcError;
    // Equal versions end with order 0 and so count as not newer.
    return order > 0 ? vcNewer : vcNotNewer;
}
