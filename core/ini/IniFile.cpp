#include "ini/IniFile.h"

#include "util/AtomicFile.h"
#include "util/ReadOnlyFile.h"
#include "util/StringUtil.h"
#include "util/Utf8.h"

#include <limits>

namespace {

const std::string cUtf8Bom = "\xEF\xBB\xBF";

std::string Utf16ToUtf8(const std::string& bytes, size_t start, bool bigEndian) {
    std::string out;
    auto unit = [&](size_t i) -> uint32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    for (size_t i = start; i + 1 < bytes.size(); i += 2) {
        uint32_t cp = unit(i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size()) {
            const uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::string DecodeText(const std::string& bytes) {
    if (StartsWith(bytes, cUtf8Bom))
        return bytes.substr(3);
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
        return Utf16ToUtf8(bytes, 2, false);
    if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF')
        return Utf16ToUtf8(bytes, 2, true);
    return bytes;
}

} // namespace

bool ReadWholeFile(const std::string& sPath, std::string& sBytes) {
    // Settings and metadata files lie in folders that users and backup disks control: a link is not
    // followed, and a pipe or device in a file's place reads as no file instead of blocking.
    const TReadOnlyFile file(sPath, false);
    return file.ReadAll(std::numeric_limits<size_t>::max(), sBytes);
}

TIniFile::TIniFile(std::string sPath) : m_path(std::move(sPath)) {
    std::string bytes;
    if (ReadWholeFile(m_path, bytes)) {
        m_loaded = true;
        Parse(bytes);
    }
}

void TIniFile::Parse(const std::string& sBytes) {
    m_sections.clear();
    TSection* current = nullptr;
    for (const std::string& raw : SplitLines(DecodeText(sBytes))) {
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == ';')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            const std::string name = Trim(line.substr(1, line.size() - 2));
            current = FindSectionMutable(name);
            if (!current) {
                m_sections.push_back({name, {}});
                current = &m_sections.back();
            }
            continue;
        }
        if (!current)
            continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            current->entries.push_back({line, ""});
        else
            current->entries.push_back({Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))});
    }
}

std::string TIniFile::Text() const {
    std::string out = cUtf8Bom;
    for (const TSection& sec : m_sections) {
        out += "[" + sec.name + "]\n";
        for (const TEntry& e : sec.entries)
            out += e.key + "=" + e.value + "\n";
        out += "\n";
    }
    return out;
}

bool TIniFile::Save() const {
    return SaveAs(m_path);
}

bool TIniFile::SaveAs(const std::string& sPath) const {
    return WriteFileAtomically(sPath, Text());
}

TIniFile::TSection* TIniFile::FindSectionMutable(const std::string& sSection) {
    for (TSection& sec : m_sections)
        if (SameText(sec.name, sSection))
            return &sec;
    return nullptr;
}

const TIniFile::TSection* TIniFile::FindSection(const std::string& sSection) const {
    for (const TSection& sec : m_sections)
        if (SameText(sec.name, sSection))
            return &sec;
    return nullptr;
}

bool TIniFile::SectionExists(const std::string& sSection) const {
    return FindSection(sSection) != nullptr;
}

bool TIniFile::ValueExists(const std::string& sSection, const std::string& sKey) const {
    const TSection* sec = FindSection(sSection);
    if (!sec)
        return false;
    for (const TEntry& e : sec->entries)
        if (SameText(e.key, sKey))
            return true;
    return false;
}

std::string TIniFile::ReadString(const std::string& sSection, const std::string& sKey,
                                 const std::string& sDefault) const {
    const TSection* sec = FindSection(sSection);
    if (!sec)
        return sDefault;
    for (const TEntry& e : sec->entries)
        if (SameText(e.key, sKey))
            return e.value;
    return sDefault;
}

void TIniFile::WriteString(const std::string& sSection, const std::string& sKey, const std::string& sValue) {
    const std::string section = StripLineBreaks(sSection);
    const std::string key = StripLineBreaks(sKey);
    const std::string value = StripLineBreaks(sValue);
    TSection* sec = FindSectionMutable(section);
    if (!sec) {
        m_sections.push_back({section, {}});
        sec = &m_sections.back();
    }
    for (TEntry& e : sec->entries) {
        if (SameText(e.key, key)) {
            e.key = key;
            e.value = value;
            return;
        }
    }
    sec->entries.push_back({key, value});
}

std::vector<std::string> TIniFile::ReadSections() const {
    std::vector<std::string> names;
    for (const TSection& sec : m_sections)
        names.push_back(sec.name);
    return names;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& sSection) const {
    std::vector<std::string> keys;
    if (const TSection* sec = FindSection(sSection))
        for (const TEntry& e : sec->entries)
            keys.push_back(e.key);
    return keys;
}

void TIniFile::EraseSection(const std::string& sSection) {
    std::erase_if(m_sections, [&](const TSection& sec) { return SameText(sec.name, sSection); });
}

void TIniFile::DeleteKey(const std::string& sSection, const std::string& sKey) {
    if (TSection* sec = FindSectionMutable(sSection))
        std::erase_if(sec->entries, [&](const TEntry& e) { return SameText(e.key, sKey); });
}
