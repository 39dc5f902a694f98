#pragma once

#include <string>
#include <string_view>

// Reads the first section of a name from an INI file in blocks and stops at its end, so that a reader
// that needs one section of a large file (the [Job] values at the head of a "job.metadata") holds that
// section and a block, not the file. sText receives the section's lines, its own line first; it stays
// empty when the file has no such section. False when the file cannot be read, is a link, is no regular
// file or holds more than maxBytes (that one with a log line: it counts as damaged).
bool ReadFirstIniSection(const std::string& sPath, std::string_view sSection, size_t maxBytes,
                         std::string& sText);
