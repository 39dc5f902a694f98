#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fakevmrun {

// The key = "value" lines of a .vmx, a .vmsd or a disk descriptor. Lines that are no entries (comments,
// extent lines) are kept as they stand, so a rewrite changes only the entries that were set or removed.
// Keys are matched without regard to case, as VMware Fusion does.
class TKeyValueLines {
public:
    // Empty when the file is missing.
    static TKeyValueLines Load(const std::string& sPath);
    static TKeyValueLines Parse(const std::string& sText);
    void Save(const std::string& sPath) const;
    std::string Text() const;

    std::optional<std::string> Get(const std::string& sKey) const;
    int GetInt(const std::string& sKey, int iDefault = 0) const;
    // Replaces the entry in its place, or adds it at the end.
    void Set(const std::string& sKey, const std::string& sValue);
    void Set(const std::string& sKey, long long iValue) { Set(sKey, std::to_string(iValue)); }
    void Remove(const std::string& sKey);
    // Removes every entry whose key begins with sPrefix.
    void RemovePrefix(const std::string& sPrefix);

    struct TEntry {
        std::string sKey;
        std::string sValue;
    };
    std::vector<TEntry> Entries() const;

private:
    struct TLine {
        std::string sRaw;
        std::string sKey; // empty for a line that is no entry
        std::string sValue;
    };
    std::vector<TLine> m_lines;
};

} // namespace fakevmrun
