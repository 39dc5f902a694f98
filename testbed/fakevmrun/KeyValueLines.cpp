/*
 * Keeps a file as a list of lines, each holding its raw text and, for key = value lines, the
 * trimmed key and unquoted value. Edits replace or drop whole lines. Text rebuilds the file from
 * the raw texts, so untouched lines come back as read, apart from a dropped carriage return and a
 * closing newline.
 */
#include "testbed/fakevmrun/KeyValueLines.h"

#include "testbed/fakevmrun/TextFile.h"

#include <algorithm>
#include <sstream>

namespace fakevmrun {

TKeyValueLines TKeyValueLines::Load(const std::string& sPath) {
    return Parse(ReadText(sPath));
}

TKeyValueLines TKeyValueLines::Parse(const std::string& sText) {
    TKeyValueLines result;
    std::istringstream in(sText);
    std::string raw;
    while (std::getline(in, raw)) {
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        TLine line{raw, "", ""};
        const std::string trimmed = Trim(raw);
        const auto eq = trimmed.find('=');
        // A line is an entry when it is no # comment and has an = after its first character, so =x
        // stays a plain line. For example, scsi0:0.fileName = "Disk.vmdk" gives the key
        // scsi0:0.fileName and the value Disk.vmdk.
        if (!trimmed.starts_with('#') && eq != std::string::npos && eq > 0) {
            line.sKey = Trim(trimmed.substr(0, eq));
            line.sValue = Trim(trimmed.substr(eq + 1));
            if (line.sValue.size() >= 2 && line.sValue.front() == '"' && line.sValue.back() == '"')
                line.sValue = line.sValue.substr(1, line.sValue.size() - 2);
        }
        result.m_lines.push_back(line);
    }
    return result;
}

void TKeyValueLines::Save(const std::string& sPath) const {
    WriteText(sPath, Text());
}

std::string TKeyValueLines::Text() const {
    std::string text;
    for (const TLine& line : m_lines)
        text += line.sRaw + "\n";
    return text;
}

std::optional<std::string> TKeyValueLines::Get(const std::string& sKey) const {
    // The first match wins when a key appears twice.
    for (const TLine& line : m_lines)
        if (!line.sKey.empty() && IEquals(line.sKey, sKey))
            return line.sValue;
    return std::nullopt;
}

int TKeyValueLines::GetInt(const std::string& sKey, int iDefault) const {
    const auto value = Get(sKey);
    if (!value)
        return iDefault;
    try {
        // stoi takes a leading number, so 12abc gives 12. An empty, non-numeric or out-of-range
        // value gives iDefault.
        return std::stoi(*value);
    } catch (...) {
        return iDefault;
    }
}

void TKeyValueLines::Set(const std::string& sKey, const std::string& sValue) {
    for (TLine& line : m_lines)
        if (!line.sKey.empty() && IEquals(line.sKey, sKey)) {
            // Only the first match is rewritten, keeping the key's spelling from the file; later
            // duplicates stay.
            line = TLine{line.sKey + " = \"" + sValue + "\"", line.sKey, sValue};
            return;
        }
    m_lines.push_back(TLine{sKey + " = \"" + sValue + "\"", sKey, sValue});
}

void TKeyValueLines::Remove(const std::string& sKey) {
    // Unlike Set, this drops every matching line.
    std::erase_if(m_lines, [&](const TLine& line) { return !line.sKey.empty() && IEquals(line.sKey, sKey); });
}

void TKeyValueLines::RemovePrefix(const std::string& sPrefix) {
    // Both sides are lowercased, so the prefix ignores case like the other lookups.
    const std::string prefix = Lower(sPrefix);
    std::erase_if(m_lines, [&](const TLine& line) {
        return !line.sKey.empty() && Lower(line.sKey).starts_with(prefix);
    });
}

std::vector<TKeyValueLines::TEntry> TKeyValueLines::Entries() const {
    std::vector<TEntry> entries;
    for (const TLine& line : m_lines)
        if (!line.sKey.empty())
            entries.push_back({line.sKey, line.sValue});
    return entries;
}

} // namespace fakevmrun
