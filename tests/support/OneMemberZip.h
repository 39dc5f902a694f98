#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Writes the zip file sZip holding one plain file sMember: sContent followed by iZeros zero bytes, deflated
// (so a member of hundreds of mebibytes of zeros makes a zip of a few). With statedSize, the zip's headers
// claim that size for the member, whatever it holds. Throws when the zip cannot be written.
void WriteOneMemberZip(const std::string& sZip, const std::string& sMember, const std::string& sContent,
                       uint64_t iZeros = 0, std::optional<uint64_t> statedSize = std::nullopt);
