#pragma once

#include <string>
#include <vector>

// Trims blanks and control characters at both ends.
std::string Trim(const std::string& s);
std::string LowerCase(const std::string& s);
std::string UpperCase(const std::string& s);
bool SameText(const std::string& a, const std::string& b);
bool StartsWith(const std::string& s, const std::string& prefix);
bool EndsWith(const std::string& s, const std::string& suffix);
// Removes every CR and LF, so a value cannot start a new line in a file or a header.
std::string StripLineBreaks(const std::string& s);
// The number of characters of a UTF-8 text (continuation bytes not counted).
size_t Utf8Length(const std::string& s);
// Splits at LF, dropping a CR before it; a final empty piece after a trailing LF is not returned.
std::vector<std::string> SplitLines(const std::string& s);
// Whole decimal number, nothing else; false when the text is not one or out of range.
bool TryStrToInt64(const std::string& s, long long& out);
bool TryStrToUInt64(const std::string& s, unsigned long long& out);
