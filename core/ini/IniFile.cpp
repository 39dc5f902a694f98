#include "ini/IniFile.h"

#include "ini/IniScanner.h"
#include "log/LogWriter.h"
#include "util/AtomicFile.h"
#include "util/ReadOnlyFile.h"
#include "util/StringUtil.h"

namespace {

const std::string cUtf8Bom = "\xEF\xBB\xBF";

} // namespace

bool ReadWholeFile(const std::string& sPath, std::string& sBytes, size_t maxBytes) {
    // Settings and metadata files lie in folders that users and backup disks control: a link is not
    // followed, a pipe or device in a file's place reads as no file instead of blocking, and the size is
    // judged on the open file, so a file swapped or grown after a look changes nothing.
    const TReadOnlyFile file(sPath, false);
    if (file.ReadAll(maxBytes, sBytes))
        return true;
    if (file.IsLargerThan(maxBytes))
        WriteTextLogLine(sPath + " is larger than " + std::to_string(maxBytes) +
                         " bytes; it is not read and counts as damaged.");
    return false;
}

TIniFile::TIniFile(std::string sPath, size_t maxBytes) : m_path(std::move(sPath)) {
    std::string bytes;
    if (ReadWholeFile(m_path, bytes, maxBytes)) {
        m_loaded = true;
        Parse(bytes);
    }
}

void TIniFile::Parse(const std::string& sBytes) {
    m_sections.clear();
    m_index.clear();
    std::string storage;
    // An index, not a pointer: the list of sections grows.
    size_t current = 0;
    ScanIniLines(
        IniText(sBytes, storage),
        [&](std::string_view name) {
            // A section met again adds to the first one of its name, whose spelling stays.
            const auto [at, added] = m_index.try_emplace(LowerCase(std::string(name)), m_sections.size());
            if (added)
                m_sections.push_back({std::string(name), {}});
            current = at->second;
        },
        [&](std::string_view key, std::string_view value) {
            m_sections[current].entries.push_back({std::string(key), std::string(value)});
        });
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
    const auto at = m_index.find(LowerCase(sSection));
    return at == m_index.end() ? nullptr : &m_sections[at->second];
}

const TIniFile::TSection* TIniFile::FindSection(const std::string& sSection) const {
    const auto at = m_index.find(LowerCase(sSection));
    return at == m_index.end() ? nullptr : &m_sections[at->second];
}

TIniFile::TSection& TIniFile::AddSection(std::string sName) {
    m_index.emplace(LowerCase(sName), m_sections.size());
    m_sections.push_back({std::move(sName), {}});
    return m_sections.back();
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

TIniFile::TSection& TIniFile::SectionForWriting(const std::string& sSection) {
    const std::string section = StripLineBreaks(sSection);
    if (TSection* sec = FindSectionMutable(section))
        return *sec;
    return AddSection(section);
}

void TIniFile::WriteString(const std::string& sSection, const std::string& sKey, const std::string& sValue) {
    TSection& sec = SectionForWriting(sSection);
    const std::string key = StripLineBreaks(sKey);
    for (TEntry& e : sec.entries) {
        if (SameText(e.key, key)) {
            e.key = key;
            e.value = StripLineBreaks(sValue);
            return;
        }
    }
    sec.entries.push_back({key, StripLineBreaks(sValue)});
}

void TIniFile::AppendString(const std::string& sSection, const std::string& sKey, const std::string& sValue) {
    SectionForWriting(sSection).entries.push_back({StripLineBreaks(sKey), StripLineBreaks(sValue)});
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
    const auto at = m_index.find(LowerCase(sSection));
    if (at == m_index.end())
        return;
    m_sections.erase(m_sections.begin() + static_cast<std::ptrdiff_t>(at->second));
    m_index.clear();
    for (size_t i = 0; i < m_sections.size(); ++i)
        m_index.emplace(LowerCase(m_sections[i].name), i);
}

void TIniFile::DeleteKey(const std::string& sSection, const std::string& sKey) {
    if (TSection* sec = FindSectionMutable(sSection))
        std::erase_if(sec->entries, [&](const TEntry& e) { return SameText(e.key, sKey); });
}
