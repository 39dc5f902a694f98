/*
 * Shortens a .vmx path for the jobs list. The home virtual machine folder prefix is cut first,
 * then any home folder prefix; other paths stay whole.
 */
#include "desktop/jobs/JobListText.h"

namespace {

bool CutPrefix(std::string& s, const std::string& sPrefix) {
    if (s.compare(0, sPrefix.size(), sPrefix) != 0)
        return false;
    s.erase(0, sPrefix.size());
    return true;
}

} // namespace

std::string JobListRowText(const std::string& sVmx, const std::string& sHome) {
    std::string text = sVmx;
    CutPrefix(text, sHome + "/Documents/Virtual Machines.localized/");
    CutPrefix(text, sHome + "/");
    return text;
}
