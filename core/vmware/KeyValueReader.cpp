/*
 * Parses VMware key-value text into normalised lines held in one string, with a case-folded index
 * from each key to its first line. The TiniReader helpers read values through that index, strip
 * quotes and convert numbers and Booleans. They also find the highest numbered key for a prefix,
 * which callers use to size adapter and list arrays. LoadKeyValueFile resets its output, reads at
 * most cMaxKeyValueFileBytes, drops a leading byte-order mark and builds the index.
 */
#include "vmware/KeyValueReader.h"

#include "util/ReadOnlyFile.h"
#include "util/StringUtil.h"

#include <algorithm>
#include <cstring>

namespace {

// The shared scan of the numbered keys: names that begin with prefix and hold separator after it.
int FindLastNumber(const std::string& prefix, char separator, const TKeyValueLines& slIni, int iMax) {
    // -1 means no numbered key, so a caller that sizes an array as result + 1 gets zero entries.
    int result = -1;
    slIni.ForEachLine([&](std::string_view line) {
        // Stored keys are trimmed, so a commented-out line such as "  # x=1" also begins with "#"
        // here and is skipped.
        if (line.starts_with("#"))
            return;
        // Only the key part goes in. E.g. prefix "scsi", ':' and the line "scsi3:0.present=TRUE"
        // give 3.
        const std::optional<int> n =
            TiniReader::KeyListNumber(line.substr(0, line.find('=')), prefix, separator);
        // Numbers above iMax are passed over, not clamped, so one stray huge key cannot inflate
        // the result.
        if (n && *n > result && *n <= iMax)
            result = *n;
    });
    return result;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + '\n';
    return text;
}

} // namespace

// Example: "  Name =  \"vm\"  " becomes "Name=\"vm\"\n". A line without "=" is dropped and its
// bytes are reused by the lines after it.
TKeyValueLines::TKeyValueLines(std::string text) : m_text(std::move(text)) {
    // Each line is normalised in place: it never grows but by the line break a last line may lack, so
    // the file's text is held once.
    size_t kept = 0;
    // The written text never passes the reading position: each kept line takes its trimmed key,
    // "=", its trimmed value and a break, which is no longer than the original line with its
    // break.
    for (size_t start = 0; start < m_text.size();) {
        // find gives npos for a last line without a break; min turns that into the end of the
        // text.
        const size_t end = std::min(m_text.find('\n', start), m_text.size());
        const std::string_view line = std::string_view(m_text).substr(start, end - start);
        start = end + 1;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view key = TrimView(line.substr(0, eq)), value = TrimView(line.substr(eq + 1));
        const auto place = static_cast<uint32_t>(kept);
        // memmove, because the source and the destination may overlap inside the same string.
        std::memmove(m_text.data() + kept, key.data(), key.size());
        kept += key.size();
        m_text[kept++] = '=';
        std::memmove(m_text.data() + kept, value.data(), value.size());
        kept += value.size();
        // Only a last line that lacked a break and lost no blanks fills the text exactly, so one
        // byte is appended to hold the break.
        if (kept == m_text.size())
            m_text += '\n';
        m_text[kept++] = '\n';
        // The line must be fully written before this call, because Add reads the key back through
        // KeyAt at place.
        m_firstLine.Add(place, [this](uint32_t at) { return KeyAt(at); });
    }
    // Cuts off the bytes freed by dropped lines and removed blanks.
    m_text.resize(kept);
}

TKeyValueLines::TKeyValueLines(const std::vector<std::string>& lines) : TKeyValueLines(JoinLines(lines)) {}

std::string_view TKeyValueLines::KeyAt(uint32_t place) const {
    const std::string_view line = std::string_view(m_text).substr(place);
    return line.substr(0, line.find('='));
}

std::optional<std::string> TKeyValueLines::Find(const std::string& sKey) const {
    const std::optional<uint32_t> place = m_firstLine.Find(sKey, [this](uint32_t at) { return KeyAt(at); });
    if (!place)
        return std::nullopt;
    const std::string_view line = std::string_view(m_text).substr(*place);
    const size_t eq = line.find('=');
    // Example: the stored line "a=\"b\"\n" gives "\"b\"", from just after "=" up to the break;
    // quotes are left for DeQuote.
    return std::string(line.substr(eq + 1, line.find('\n') - eq - 1));
}

namespace TiniReader {

std::vector<std::string>& RemoveSpacesAroundEqualSign(std::vector<std::string>& slIni) {
    for (std::string& line : slIni) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            line = Trim(line.substr(0, eq)) + "=" + Trim(line.substr(eq + 1));
    }
    return slIni;
}

std::optional<int> KeyListNumber(std::string_view key, std::string_view prefix, char separator) {
    if (key.size() < prefix.size() || !SameText(key.substr(0, prefix.size()), prefix))
        return std::nullopt;
    // Blanks around the number are allowed: "ethernet 2 .x" gives 2. "ethernet.x" (separator
    // straight after the prefix) and "ethernetA.x" give nothing.
    const std::string_view rest = TrimView(key.substr(prefix.size()));
    const size_t sep = rest.find(separator);
    long long n = 0;
    // The upper bound keeps the cast below exact.
    if (sep == std::string_view::npos || sep == 0 || !TryStrToInt64(TrimView(rest.substr(0, sep)), n) ||
        n < 0 || n > INT_MAX)
        return std::nullopt;
    return static_cast<int>(n);
}

int FindLastIDListNumber(const std::string& ID, const TKeyValueLines& slIni, int iMax) {
    return FindLastNumber(ID, '.', slIni, iMax);
}

int FindLastAdapterNumber(const std::string& adapter, const TKeyValueLines& slIni, int iMax) {
    return FindLastNumber(adapter, ':', slIni, iMax);
}

std::string findIDListForName(const std::string& ID, const TKeyValueLines& slIni, const std::string& sName,
                              int i) {
    return ReadString(slIni, ID + std::to_string(i) + "." + sName);
}

std::string ReadString(const TKeyValueLines& slIni, const std::string& sName) {
    const std::optional<std::string> value = slIni.Find(sName);
    return value ? DeQuote(*value) : std::string();
}

int ReadInteger(const TKeyValueLines& slIni, const std::string& sName) {
    return vlInt(ReadString(slIni, sName));
}

bool ReadBoolean(const TKeyValueLines& slIni, const std::string& sName) {
    return vlBool(ReadString(slIni, sName));
}

bool ReadBoolean(const TKeyValueLines& slIni, const std::string& sName, bool bDefault) {
    const std::string value = ReadString(slIni, sName);
    return value.empty() ? bDefault : vlBool(value);
}

int vlInt(const std::string& S) {
    long long n = 0;
    // E.g. "  42 " gives 42, while "4294967296" and "4x" give 0.
    if (!TryStrToInt64(Trim(S), n) || n < INT_MIN || n > INT_MAX)
        return 0;
    return static_cast<int>(n);
}

bool vlBool(const std::string& S) {
    const std::string t = LowerCase(Trim(S));
    return t == "true" || t == "yes";
}

std::string DeQuote(const std::string& sValue) {
    // An unquoted value, including an empty one, passes through untouched.
    if (sValue.empty() || sValue[0] != '"')
        return sValue;
    std::string result;
    for (size_t i = 1; i < sValue.size(); ++i) {
        if (sValue[i] != '"') {
            result += sValue[i];
            continue;
        }
        // A doubled quote stands for one: "\"a\"\"b\" c" gives a"b, and the text after the closing
        // quote is dropped.
        if (i + 1 < sValue.size() && sValue[i + 1] == '"') {
            result += '"';
            ++i;
            continue;
        }
        return result;
    }
    // Reached only when no closing quote was found, so "\"open" stays as it is, its quote
    // included.
    return sValue;
}

std::string Quote(const std::string& sValue) {
    std::string result = "\"";
    for (char c : sValue) {
        result += c;
        // Doubling every quote is what lets DeQuote stop only at the real closing quote: a"b
        // becomes "a""b".
        if (c == '"')
            result += '"';
    }
    return result + "\"";
}

TKeyValueLines ParseKeyValueText(std::string sText) {
    // Removed before parsing so the first key does not begin with the mark and can still be found.
    if (sText.starts_with("\xEF\xBB\xBF"))
        sText.erase(0, 3);
    return TKeyValueLines(std::move(sText));
}

bool LoadKeyValueFile(const std::string& sFileName, TKeyValueLines& slIni) {
    // Reset first, so a failed load leaves an empty list rather than the previous file's lines.
    slIni = TKeyValueLines();
    const TReadOnlyFile file(sFileName);
    std::string text;
    if (!file.ReadAll(cMaxKeyValueFileBytes, text))
        return false;
    slIni = ParseKeyValueText(std::move(text));
    return true;
}

} // namespace TiniReader
