#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What a zip file holds, as unzip lists it: its files by the name stored in it, with their sizes before
// compression, and the names of members that are neither files nor folders (links, devices), which
// nothing may extract. Nothing when unzip cannot list the zip.
using TZipMembers = std::map<std::string, uint64_t>;
struct TZipListing {
    TZipMembers files;
    std::vector<std::string> others;
};
std::optional<TZipListing> ListZipMembers(const std::string& sFolder, const std::string& sZipName);

// One line of unzip's short listing with decimal times ("-Z -s -T"): permissions, version, system, size,
// type, method, date-time, one blank and the name. False for any other line.
bool ParseZipListingLine(const std::string& sLine, std::string& sName, uint64_t& iSize);
// The same with the kind of member the permissions give: '-' a file, 'd' a folder, anything else another
// kind (a link 'l').
bool ParseZipListingLine(const std::string& sLine, std::string& sName, uint64_t& iSize, char& cKind);
