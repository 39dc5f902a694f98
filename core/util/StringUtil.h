#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Trims blanks and control characters at both ends.
std::string Trim(const std::string& s);
std::string_view TrimView(std::string_view s);
// Trims blanks and control characters at the start only.
std::string TrimLeft(const std::string& s);
// One letter folded the way every program folds letter case, whatever locale it runs in: only A to Z change.
inline unsigned char AsciiLower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}
// Only the letters A to Z change, whatever locale the program runs in.
std::string LowerCase(const std::string& s);
std::string UpperCase(const std::string& s);
// Equal but for the letter case of the letters A to Z.
bool SameText(std::string_view a, std::string_view b);
bool StartsWith(const std::string& s, const std::string& prefix);
bool EndsWith(const std::string& s, const std::string& suffix);
// Replaces every occurrence of from (not empty), left to right, without looking again at what was put in.
void ReplaceAll(std::string& s, const std::string& from, const std::string& to);
// The text with the first occurrence of what (not empty) removed, letters compared without regard to case.
std::string RemoveFirstIgnoringCase(const std::string& s, const std::string& what);
// Removes every CR and LF, so a value cannot start a new line in a file or a header.
std::string StripLineBreaks(const std::string& s);
bool HasLineBreak(const std::string& s);
// Splits at LF, dropping a CR before it; a final empty piece after a trailing LF is not returned.
std::vector<std::string> SplitLines(const std::string& s);
// Hands onLine each line of s as SplitLines splits it, without a copy of the text.
template <class TOnLine> void ForEachLine(std::string_view s, TOnLine&& onLine) {
    size_t start = 0;
    while (start < s.size()) {
        const size_t end = std::min(s.find('\n', start), s.size());
        std::string_view line = s.substr(start, end - start);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        onLine(line);
        start = end + 1;
    }
}
// Every piece between the delimiters, empty pieces included ("" gives one empty piece).
std::vector<std::string> SplitString(const std::string& s, char cDelimiter);
// Whole decimal number, nothing else; false when the text is not one or out of range.
bool TryStrToInt64(std::string_view s, long long& out);
bool TryStrToUInt64(std::string_view s, unsigned long long& out);

// The number of an identifier made of a case-sensitive word and a number ("schedule12" gives 12): -1 when
// the text does not begin with the word or nothing follows it, -2 when what follows is not a whole number.
int ParseNumberAfterPrefix(const std::string& sText, const std::string& sPrefix);
// A value of the programs' own INI files: one pair of enclosing double quotes removed (a doubled quote inside
// stands for one), then trimmed.
std::string DequotedValue(const std::string& s);
