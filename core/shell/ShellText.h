#pragma once

#include <string>
#include <vector>

// 1-based character positions at which the columns of a header line begin.
using TColumnStarts = std::vector<int>;
// One row per line, one text per column; row 0 is the header line itself.
using TColumns = std::vector<std::vector<std::string>>;

// Cutting the output of command-line tools into lines and columns.
namespace TShell {

// Splits at line feeds: a line keeps its trailing blanks, every line after the first loses its leading
// blanks, empty lines inside the text vanish, and an empty text gives no line.
std::vector<std::string> StringLinesToStringList(const std::string& Str);

// Cuts a table that a tool printed into columns at the word positions of its header line (sData's first
// line), the title "Mounted on" counting as one word. With bMixedAlignment every start is first moved
// left to the beginning of the word it falls in, which keeps right-aligned numbers whole under
// left-aligned titles. Every text is trimmed; a line shorter than a start gives an empty text.
TColumns StringListToColumns(const std::vector<std::string>& sData, bool bMixedAlignment);

// The start of every word of the header, sLastColumnTitle (found without regard to case) taken as one.
TColumnStarts FindColumnStarts(const std::string& sHeader, const std::string& sLastColumnTitle);

// Moves the 1-based position iPos left while the character just before it is not a blank (a position
// beyond the end of the line counts as not a blank).
int MoveLeftMarginToSpaceChar(const std::u32string& sLine, int iPos);

} // namespace TShell
