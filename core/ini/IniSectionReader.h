#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The most that the one section a reader takes may hold.
struct TIniSectionBounds {
    size_t lineBytes;    // a line of the section, trimmed
    size_t sectionBytes; // the section's text as sText receives it
};

// The first section of a name in an INI text (letter case aside; a section of that name met again is passed
// over, unlike TIniFile), by the line rules of IniScanner.h. sText receives the section's line as "[name]"
// and the section's other lines, trimmed, empty ones left out; it stays empty when there is no such
// section. Whatever its length, no line costs more than a few times bounds.lineBytes: a line of the section
// longer than that is cut to it (at the start of a character; the rest is passed over, never held), and a
// section whose text as kept is longer than bounds.sectionBytes is not read. The answer is empty when the
// section was read (or is missing), else why it was not (sText then empty).
std::string FirstIniSection(std::string_view text, std::string_view sSection, const TIniSectionBounds& bounds,
                            std::string& sText);

// The same from a file read in blocks up to the section's end, so that a reader that needs one section of
// a large file (the [Job] values at the head of a "job.metadata") holds that section and a block, not the
// file; UTF-16 text is converted block by block. False when the file cannot be read, is a link, is no
// regular file, holds more than maxBytes or its section is past its bounds (those two with a log line:
// the file counts as damaged).
bool ReadFirstIniSection(const std::string& sPath, std::string_view sSection, size_t maxBytes,
                         const TIniSectionBounds& bounds, std::string& sText);
