/*
 * Lists a zip's members by running unzip's short listing with decimal times and parsing each
 * output line. ParseZipListingLine splits a line into seven blank-separated fields and checks the
 * size and time fields. It then takes everything after one further blank as the name.
 * ListZipMembers runs the tool, passes over lines that do not parse, such as headers and totals,
 * and sorts the rest into files and others.
 */
#include "shell/ZipListing.h"

#include "process/ProcessSettings.h"
#include "shell/Shell.h"
#include "shell/ZipArguments.h"
#include "util/StringUtil.h"

#include <cctype>

namespace {

constexpr int cFieldsBeforeName = 7;

// A time field has exactly 15 characters, with a point at index 8 and a digit everywhere else.
bool IsDecimalTime(const std::string& s) {
    if (s.size() != 15 || s[8] != '.')
        return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (i != 8 && !std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
    return true;
}

} // namespace

bool ParseZipListingLine(const std::string& sLine, std::string& sName, uint64_t& iSize) {
    char kind = 0;
    return ParseZipListingLine(sLine, sName, iSize, kind);
}

bool ParseZipListingLine(const std::string& sLine, std::string& sName, uint64_t& iSize, char& cKind) {
    std::string fields[cFieldsBeforeName];
    size_t pos = 0;
    // Each field ends at the next blank, so it is never empty. A line that ends before the seventh
    // field's closing blank is rejected.
    for (std::string& field : fields) {
        while (pos < sLine.size() && sLine[pos] == ' ')
            ++pos;
        const size_t end = sLine.find(' ', pos);
        if (pos == sLine.size() || end == std::string::npos)
            return false;
        field = sLine.substr(pos, end - pos);
        pos = end;
    }
    // Exactly one blank stands before the name, which may itself begin with blanks.
    unsigned long long size = 0;
    if (!TryStrToUInt64(fields[3], size) || !IsDecimalTime(fields[6]) || pos + 1 >= sLine.size())
        return false;
    sName = sLine.substr(pos + 1);
    iSize = size;
    cKind = fields[0][0];
    return true;
}

std::optional<TZipListing> ListZipMembers(const std::string& sFolder, const std::string& sZipName) {
    std::string out;
    if (sUnzipPath.empty() ||
        TShell::RunTask(sUnzipPath, sFolder, {"-Z", "-s", "-T", UnzipArchiveArgument(sZipName)}, out,
                        ToolLimits(TTool::tlUnzipListing)) != 0)
        return std::nullopt;
    TZipListing listing;
    for (const std::string& line : SplitLines(out)) {
        std::string name;
        uint64_t size = 0;
        char kind = 0;
        if (!ParseZipListingLine(line, name, size, kind))
            continue;
        // Folders are dropped, and so are files whose names end in '/'. A name listed twice keeps
        // the size of its last line.
        if (kind != '-' && kind != 'd')
            listing.others.push_back(name);
        else if (kind == '-' && !name.ends_with('/'))
            listing.files[name] = size;
    }
    return listing;
}
