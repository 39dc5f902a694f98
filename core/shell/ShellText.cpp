/*
 * Cuts tool output into lines, and into fixed-width columns whose positions come from the header
 * line. Lines are split on bytes, but column work is done in UTF-32 so that positions count
 * characters rather than UTF-8 bytes. StringListToColumns takes word starts from the first line
 * via FindColumnStarts, may shift each start left per line with MoveLeftMarginToSpaceChar, and
 * cuts every line, the header included, with ColumnText.
 */
#include "shell/ShellText.h"

#include "util/StringUtil.h"
#include "util/Utf8.h"

#include <algorithm>

namespace {

char32_t LowerAscii(char32_t c) {
    return (c >= U'A' && c <= U'Z') ? c + (U'a' - U'A') : c;
}

// 0-based index of the first occurrence of what in s, without regard to the case of ASCII letters.
size_t FindNoCase(const std::u32string& s, const std::u32string& what) {
    // ASCII letters fold to lower case on both sides; other characters must match exactly.
    const auto it = std::search(s.begin(), s.end(), what.begin(), what.end(),
                                [](char32_t a, char32_t b) { return LowerAscii(a) == LowerAscii(b); });
    return it == s.end() ? std::u32string::npos : static_cast<size_t>(it - s.begin());
}

std::u32string TrimU32(const std::u32string& s) {
    size_t b = 0, e = s.size();
    while (b < e && s[b] <= U' ')
        ++b;
    while (e > b && s[e - 1] <= U' ')
        --e;
    return s.substr(b, e - b);
}

// The trimmed text of the 1-based character range [from, to) of line; to = 0 runs to the end.
std::string ColumnText(const std::u32string& line, int from, int to) {
    const auto len = static_cast<int>(line.size());
    if (from < 1 || from > len)
        return {};
    // A to of 0, a negative to or one past the line runs to the end: in "abc def", from 5 with to
    // 0 gives end 8 and the text "def".
    const int end = (to <= 0 || to > len + 1) ? len + 1 : to;
    if (end <= from)
        return {};
    return Utf32ToUtf8(TrimU32(line.substr(static_cast<size_t>(from - 1), static_cast<size_t>(end - from))));
}

} // namespace

namespace TShell {

std::vector<std::string> StringLinesToStringList(const std::string& Str) {
    std::vector<std::string> lines;
    // The text still to split is Str[pos, end); after each line it is trimmed at both ends.
    size_t pos = 0, end = Str.size();
    size_t lf;
    // The lf < end test ignores a line feed inside the already trimmed tail.
    while ((lf = Str.find('\n', pos)) != std::string::npos && lf < end) {
        lines.push_back(Str.substr(pos, lf - pos));
        // The tail is trimmed only once a line feed is found, so a text without one keeps its
        // trailing blanks.
        while (end > lf && static_cast<unsigned char>(Str[end - 1]) <= ' ')
            --end;
        pos = lf;
        // Starting on the line feed itself, which counts as a blank, also skips the blank or empty
        // lines after it.
        while (pos < end && static_cast<unsigned char>(Str[pos]) <= ' ')
            ++pos;
    }
    if (pos < end)
        lines.push_back(Str.substr(pos, end - pos));
    return lines;
}

TColumnStarts FindColumnStarts(const std::string& sHeader, const std::string& sLastColumnTitle) {
    std::u32string copy = Utf8ToUtf32(sHeader);
    const std::u32string title = Utf8ToUtf32(sLastColumnTitle);
    // With the title's spaces turned into '-' it is one word: "Filesystem  Size Mounted on" gives
    // the starts 1, 13 and 18.
    const size_t at = title.empty() ? std::u32string::npos : FindNoCase(copy, title);
    if (at != std::u32string::npos)
        std::replace(copy.begin() + static_cast<std::ptrdiff_t>(at),
                     copy.begin() + static_cast<std::ptrdiff_t>(at + title.size()), U' ', U'-');

    TColumnStarts starts;
    std::u32string rest = copy;
    size_t from = 0;
    while (!rest.empty()) {
        const size_t blank = rest.find(U' ');
        const std::u32string word = rest.substr(0, blank);
        // Trimming the rest means runs of blanks make no empty words; only leading blanks of the
        // header give one, which is skipped.
        rest = blank == std::u32string::npos ? std::u32string() : TrimU32(rest.substr(blank));
        if (word.empty())
            continue;
        // The search runs in the altered header from the previous start, so each word is placed at
        // or after the one before.
        const size_t pos = copy.find(word, from);
        if (pos == std::u32string::npos)
            break;
        starts.push_back(static_cast<int>(pos) + 1);
        from = pos;
    }
    return starts;
}

int MoveLeftMarginToSpaceChar(const std::u32string& sLine, int iPos) {
    const auto len = static_cast<int>(sLine.size());
    // In "  12 abc", position 4 (the "2") moves to 3, where a blank comes before it; position 1
    // never moves.
    while (iPos > 1 && (iPos - 1 > len || sLine[static_cast<size_t>(iPos - 2)] != U' '))
        --iPos;
    return iPos;
}

TColumns StringListToColumns(const std::vector<std::string>& sData, bool bMixedAlignment) {
    TColumns rows;
    if (sData.empty())
        return rows;
    const TColumnStarts starts = FindColumnStarts(sData.front(), "Mounted on");
    for (const std::string& text : sData) {
        const std::u32string line = Utf8ToUtf32(text);
        TColumnStarts lineStarts = starts;
        if (bMixedAlignment)
            for (int& s : lineStarts)
                s = MoveLeftMarginToSpaceChar(line, s);
        std::vector<std::string> row;
        for (size_t j = 0; j < lineStarts.size(); ++j) {
            const int to = j + 1 < lineStarts.size() ? lineStarts[j + 1] : 0;
            row.push_back(ColumnText(line, lineStarts[j], to));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace TShell
