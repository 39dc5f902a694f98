#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

// The files that a zip file holds, by the name stored in it, with their sizes before compression, as
// unzip lists them; folder entries are left out. Nothing when unzip cannot list the zip.
using TZipMembers = std::map<std::string, uint64_t>;
std::optional<TZipMembers> ListZipMembers(const std::string& sFolder, const std::string& sZipName);

// One line of unzip's short listing with decimal times ("-Z -s -T"): permissions, version, system, size,
// type, method, date-time, one blank and the name. False for any other line.
bool ParseZipListingLine(const std::string& sLine, std::string& sName, uint64_t& iSize);
