#include "vmware/KeyValueReader.h"

#include "util/ReadOnlyFile.h"
#include "util/StringUtil.h"

#include <cctype>

namespace {

// Compares the start of s with a lower-case prefix without regard to letter case.
bool StartsWithLower(const std::string& s, const std::string& lowerPrefix) {
    if (s.size() < lowerPrefix.size())
        return false;
    for (size_t i = 0; i < lowerPrefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != static_cast<unsigned char>(lowerPrefix[i]))
            return false;
    return true;
}

// A whole number, -1 when the text is none; numbers out of the 32-bit range count as none.
int ScanNumber(const std::string& s) {
    long long n = 0;
    if (!TryStrToInt64(Trim(s), n) || n < INT_MIN || n > INT_MAX)
        return -1;
    return static_cast<int>(n);
}

// The shared scan of the numbered keys: names that begin with prefix and hold separator; the number is
// the text between prefix and the first separator.
int FindLastNumber(const std::string& prefix, char separator, const TKeyValueLines& slIni, int iMax) {
    const std::string lowerPrefix = LowerCase(prefix);
    int result = -1;
    for (const std::string& raw : slIni.Lines()) {
        const std::string line = Trim(raw);
        if (StartsWith(line, "#"))
            continue;
        const size_t eq = line.find('=');
        const std::string name = eq == std::string::npos ? std::string() : line.substr(0, eq);
        if (name.find(separator) == std::string::npos || !StartsWithLower(name, lowerPrefix))
            continue;
        const std::string rest = Trim(name.substr(lowerPrefix.size()));
        const size_t sep = rest.find(separator);
        if (sep == std::string::npos || sep == 0)
            continue;
        const int n = ScanNumber(rest.substr(0, sep));
        if (n > result && n <= iMax)
            result = n;
    }
    return result;
}

} // namespace

TKeyValueLines::TKeyValueLines(std::vector<std::string> lines) : m_lines(std::move(lines)) {
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const size_t eq = m_lines[i].find('=');
        if (eq != std::string::npos)
            m_firstLine.try_emplace(LowerCase(m_lines[i].substr(0, eq)), i);
    }
}

std::optional<std::string> TKeyValueLines::Find(const std::string& sKey) const {
    const auto it = m_firstLine.find(LowerCase(sKey));
    if (it == m_firstLine.end())
        return std::nullopt;
    const std::string& line = m_lines[it->second];
    return line.substr(line.find('=') + 1);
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
    if (!TryStrToInt64(Trim(S), n) || n < INT_MIN || n > INT_MAX)
        return 0;
    return static_cast<int>(n);
}

bool vlBool(const std::string& S) {
    const std::string t = LowerCase(Trim(S));
    return t == "true" || t == "yes";
}

std::string DeQuote(const std::string& sValue) {
    if (sValue.empty() || sValue[0] != '"')
        return sValue;
    std::string result;
    for (size_t i = 1; i < sValue.size(); ++i) {
        if (sValue[i] != '"') {
            result += sValue[i];
            continue;
        }
        if (i + 1 < sValue.size() && sValue[i + 1] == '"') {
            result += '"';
            ++i;
            continue;
        }
        return result;
    }
    return sValue;
}

std::string Quote(const std::string& sValue) {
    std::string result = "\"";
    for (char c : sValue) {
        result += c;
        if (c == '"')
            result += '"';
    }
    return result + "\"";
}

TKeyValueLines ParseKeyValueText(const std::string& sText) {
    std::vector<std::string> lines = SplitLines(StartsWith(sText, "\xEF\xBB\xBF") ? sText.substr(3) : sText);
    RemoveSpacesAroundEqualSign(lines);
    return TKeyValueLines(std::move(lines));
}

bool LoadKeyValueFile(const std::string& sFileName, TKeyValueLines& slIni) {
    slIni = TKeyValueLines();
    const TReadOnlyFile file(sFileName);
    std::string text;
    if (!file.ReadAll(cMaxKeyValueFileBytes, text))
        return false;
    slIni = ParseKeyValueText(text);
    return true;
}

} // namespace TiniReader
