/*
 * Gives the fake's helpers for whole-file reads and writes, trimming, case-insensitive comparison
 * and '/'-separated paths. A write goes to a temporary file beside the target and is renamed over
 * it, so a reader sees either the old or the new text. An append writes straight into the file.
 */
#include "testbed/fakevmrun/TextFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace fakevmrun {

std::string ReadText(const std::string& sPath) {
    std::ifstream in(sPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const std::string& sPath, const std::string& sText) {
    const std::string temp = sPath + ".writing";
    {
        // "<path>.writing" lies in the target's own folder, so the rename stays on one filesystem.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << sText;
        // A stream that failed to open stays failed, so this check also catches a temporary file
        // that could not be created.
        if (!out.flush())
            throw std::runtime_error("cannot write " + sPath);
    }
    std::error_code ec;
    fs::rename(temp, sPath, ec);
    if (ec)
        throw std::runtime_error("cannot write " + sPath);
}

void AppendText(const std::string& sPath, const std::string& sText) {
    std::ofstream out(sPath, std::ios::binary | std::ios::app);
    out << sText;
    if (!out.flush())
        throw std::runtime_error("cannot append to " + sPath);
}

std::string Trim(const std::string& s) {
    // Every byte at or below space counts as blank, so tabs, CR and LF are trimmed too. For an
    // all-blank string, first reaches the end and last reaches the start, so "" is returned.
    const auto first = std::find_if(s.begin(), s.end(), [](unsigned char c) { return c > ' '; });
    const auto last = std::find_if(s.rbegin(), s.rend(), [](unsigned char c) { return c > ' '; }).base();
    return first < last ? std::string(first, last) : std::string();
}

std::string Lower(std::string s) {
    // Each byte goes through unsigned char, so bytes above 127 never reach tolower as negative
    // values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool IEquals(const std::string& a, const std::string& b) {
    return Lower(a) == Lower(b);
}

bool IEndsWith(const std::string& s, const std::string& sEnd) {
    return Lower(s).ends_with(Lower(sEnd));
}

std::string FolderOf(const std::string& sPath) {
    const auto slash = sPath.rfind('/');
    // A slash at position 0 gives the folder "": FolderOf("/a.vmx") is "".
    return slash == std::string::npos ? std::string() : sPath.substr(0, slash);
}

std::string NameOf(const std::string& sPath) {
    // With no '/', npos + 1 wraps to 0 and the whole string is returned: NameOf("a.vmx") and
    // NameOf("/vm/a.vmx") are both "a.vmx".
    return sPath.substr(sPath.rfind('/') + 1);
}

std::string ResolveIn(const std::string& sFolder, const std::string& sName) {
    // Only a leading '/' makes a name absolute: "disk.vmdk" in "/vm" becomes "/vm/disk.vmdk".
    return sName.starts_with('/') ? sName : sFolder + "/" + sName;
}

} // namespace fakevmrun
