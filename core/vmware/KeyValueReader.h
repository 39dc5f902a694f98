#pragma once

#include "util/FoldedIndex.h"
#include "util/StringUtil.h"

#include <climits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The lines of one of VMware's key-value files that hold "=", normalised, with the first line of every key
// indexed so that a lookup does not scan the file. A line's key is the text before its first "=". The
// lines are held as one text and the index holds places in it, so a file of many short lines costs a few
// times its bytes.
class TKeyValueLines {
public:
    TKeyValueLines() = default;
    explicit TKeyValueLines(std::string text);
    explicit TKeyValueLines(const std::vector<std::string>& lines);

    // No line holds "=".
    bool Empty() const { return m_text.empty(); }
    // Calls onLine(line) for each line, normalised, in file order.
    template <class TOnLine> void ForEachLine(TOnLine&& onLine) const { ::ForEachLine(m_text, onLine); }
    // The raw text after the first "=" of the first line whose key matches without regard to letter case;
    // nothing when no line has that key.
    std::optional<std::string> Find(const std::string& sKey) const;

private:
    // The key of the line that begins at place.
    std::string_view KeyAt(uint32_t place) const;
    std::string m_text;       // the lines, each ended by a line break
    TFoldedIndex m_firstLine; // the place of the first line of each key
};

// The reading rules of VMware's key-value files (.vmx, .vmdk descriptors, .vmsd, the inventory): keys
// without regard to letter case, the first line with a key wins, blanks around the first "=" dropped,
// one pair of double quotes removed from a value, Booleans True only for "true" and "yes".
namespace TiniReader {

// Largest file read as a key-value list; real ones are a few kilobytes.
constexpr size_t cMaxKeyValueFileBytes = 4 * 1024 * 1024;

// Every line holding "=" becomes its trimmed key, "=", its trimmed value; other lines stay as they are.
std::vector<std::string>& RemoveSpacesAroundEqualSign(std::vector<std::string>& slIni);

// N when the key reads prefix N separator something: the prefix without regard to letter case, blanks
// around N, N a whole number from 0 to INT_MAX; nothing otherwise. The key is looked at, not copied.
std::optional<int> KeyListNumber(std::string_view key, std::string_view prefix, char separator);
// The highest N among the keys that read ID N "." something; -1 when there is none. Numbers above iMax
// are passed over: they size the arrays built from them.
int FindLastIDListNumber(const std::string& ID, const TKeyValueLines& slIni, int iMax = INT_MAX);
// The highest N among the keys that read adapter N ":" something; -1 when there is none.
int FindLastAdapterNumber(const std::string& adapter, const TKeyValueLines& slIni, int iMax = INT_MAX);
// The value of the key ID + i + "." + sName.
std::string findIDListForName(const std::string& ID, const TKeyValueLines& slIni, const std::string& sName,
                              int i);

std::string ReadString(const TKeyValueLines& slIni, const std::string& sName);
int ReadInteger(const TKeyValueLines& slIni, const std::string& sName);
bool ReadBoolean(const TKeyValueLines& slIni, const std::string& sName);
// bDefault when the value is empty.
bool ReadBoolean(const TKeyValueLines& slIni, const std::string& sName, bool bDefault);

// The trimmed text as a decimal 32-bit whole number; 0 when it is empty or not one.
int vlInt(const std::string& S);
// True when the trimmed text is "true" or "yes" in any letter case.
bool vlBool(const std::string& S);
// A value beginning with a double quote gives the text up to the next lone double quote ("" inside
// stands for one); without a closing quote, or without an opening one, the value is unchanged.
std::string DeQuote(const std::string& sValue);
// The value between double quotes, inner quotes doubled, so that DeQuote gives it back unchanged.
std::string Quote(const std::string& sValue);

// Normalised and indexed lines of a text (a UTF-8 byte-order mark is dropped).
TKeyValueLines ParseKeyValueText(std::string sText);
// Loads a key-value file. False when it does not exist, is no regular file, cannot be read or is larger
// than cMaxKeyValueFileBytes.
bool LoadKeyValueFile(const std::string& sFileName, TKeyValueLines& slIni);

} // namespace TiniReader
