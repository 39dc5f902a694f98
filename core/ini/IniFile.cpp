#include "ini/IniFile.h"

#include "ini/IniScanner.h"
#include "log/LogWriter.h"
#include "log/RecurringLines.h"
#include "util/AtomicFile.h"
#include "util/ReadOnlyFile.h"
#include "util/StringUtil.h"

#include <algorithm>

namespace {

const std::string cUtf8Bom = "\xEF\xBB\xBF";

// A damaged settings file is read again in every cycle until the user mends it: its line is written as a
// condition that recurs (LogFileDamaged).
std::string DamagedKey(const std::string& sPath) {
    return "damaged " + sPath;
}

} // namespace

bool ReadWholeFile(const std::string& sPath, std::string& sBytes, size_t maxBytes) {
    // Settings and metadata files lie in folders that users and backup disks control: a link is not
    // followed, a pipe or device in a file's place reads as no file instead of blocking, and the size is
    // judged on the open file, so a file swapped or grown after a look changes nothing.
    const TReadOnlyFile file(sPath, false);
    if (file.ReadAll(maxBytes, sBytes))
        return true;
    if (file.IsLargerThan(maxBytes))
        LogFileTooLarge(sPath, maxBytes);
    return false;
}

void LogFileTooLarge(const std::string& sPath, size_t maxBytes) {
    LogFileDamaged(sPath, "is larger than " + std::to_string(maxBytes) + " bytes");
}

void LogFileDamaged(const std::string& sPath, const std::string& sWhy) {
    ProcessRecurringLines().Holds(DamagedKey(sPath),
                                  sPath + " " + sWhy + "; it is not read and counts as damaged.");
}

TIniFile::TIniFile(std::string sPath, size_t maxBytes) : m_path(std::move(sPath)) {
    std::string bytes;
    if (ReadWholeFile(m_path, bytes, maxBytes))
        m_loaded = Parse(std::move(bytes));
}

void TIniFile::Clear() {
    std::string().swap(m_text);
    m_sections.clear();
    std::vector<uint32_t>().swap(m_entries);
    m_index.Clear();
}

bool TIniFile::CountSections(std::string_view text, std::vector<uint32_t>& counts) {
    bool tooMany = false;
    size_t current = 0;
    ScanIniLines(
        text,
        [&](std::string_view name) {
            // A section met again (a file edited by hand, or two joined) adds to the first one of its name,
            // whose spelling and place stay: what earlier releases read from it is read, and written back.
            if (const std::optional<size_t> number = FindSection(std::string(name)))
                current = *number;
            else if (m_sections.size() < cMaxIniSections) {
                current = m_sections.size();
                AddSection(name);
                counts.push_back(0);
            } else
                tooMany = true;
        },
        [&](std::string_view, std::string_view) { ++counts[current]; });
    return !tooMany;
}

bool TIniFile::Parse(std::string sBytes) {
    Clear();
    m_text = TakeIniText(std::move(sBytes));
    // Every line ends with a line break, so that nothing written later runs on from the last one.
    if (!m_text.empty() && m_text.back() != '\n')
        m_text += '\n';
    // The entries are counted first, so that they are held in one list of exactly their number, section
    // after section: a file of millions of short lines costs four bytes a line more than its text.
    std::vector<uint32_t> counts;
    if (!CountSections(m_text, counts)) {
        LogFileDamaged(m_path, "holds more than " + std::to_string(cMaxIniSections) + " sections");
        Clear();
        return false;
    }
    ProcessRecurringLines().Ends(DamagedKey(m_path), m_path + " is read again.");
    uint32_t total = 0;
    for (size_t i = 0; i < m_sections.size(); ++i) {
        m_sections[i].begin = m_sections[i].end = total;
        total += counts[i];
    }
    std::vector<uint32_t>().swap(counts);
    m_entries.resize(total);
    // A section's lines, those of its repetitions included, stand together in file order.
    size_t current = 0;
    ScanIniLines(
        m_text, [&](std::string_view name) { current = *FindSection(std::string(name)); },
        [&](std::string_view key, std::string_view) {
            m_entries[m_sections[current].end++] = static_cast<uint32_t>(key.data() - m_text.data());
        });
    return true;
}

std::string_view TIniFile::Name(size_t number) const {
    return std::string_view(m_text).substr(m_sections[number].nameAt, m_sections[number].nameLength);
}

std::pair<std::string_view, std::string_view> TIniFile::Entry(uint32_t at) const {
    const std::string_view rest = std::string_view(m_text).substr(at);
    return SplitIniEntry(TrimView(rest.substr(0, rest.find('\n'))));
}

uint32_t TIniFile::AddLine(const std::string& sKey, const std::string& sValue) {
    const auto at = static_cast<uint32_t>(m_text.size());
    m_text += TrimView(StripLineBreaks(sKey));
    m_text += '=';
    m_text += TrimView(StripLineBreaks(sValue));
    m_text += '\n';
    return at;
}

std::string TIniFile::Text() const {
    std::string out = cUtf8Bom;
    for (size_t number = 0; number < m_sections.size(); ++number) {
        out += '[';
        out += Name(number);
        out += "]\n";
        for (uint32_t i = m_sections[number].begin; i < m_sections[number].end; ++i) {
            const auto [key, value] = Entry(m_entries[i]);
            out += key;
            out += '=';
            out += value;
            out += '\n';
        }
        out += '\n';
    }
    return out;
}

bool TIniFile::Save() const {
    return SaveAs(m_path);
}

bool TIniFile::SaveAs(const std::string& sPath) const {
    return WriteFileAtomically(sPath, Text());
}

std::optional<size_t> TIniFile::FindSection(const std::string& sSection) const {
    return m_index.Find(sSection, [this](uint32_t number) { return Name(number); });
}

void TIniFile::AddSection(std::string_view name) {
    const auto entries = static_cast<uint32_t>(m_entries.size());
    m_sections.push_back({static_cast<uint32_t>(name.data() - m_text.data()),
                          static_cast<uint32_t>(name.size()), entries, entries});
    m_index.Add(static_cast<uint32_t>(m_sections.size() - 1),
                [this](uint32_t number) { return Name(number); });
}

void TIniFile::IndexSections() {
    m_index.Clear();
    for (size_t number = 0; number < m_sections.size(); ++number)
        m_index.Add(static_cast<uint32_t>(number), [this](uint32_t n) { return Name(n); });
}

void TIniFile::ShiftSectionsAfter(size_t number, int64_t by) {
    for (size_t i = number + 1; i < m_sections.size(); ++i) {
        m_sections[i].begin = static_cast<uint32_t>(m_sections[i].begin + by);
        m_sections[i].end = static_cast<uint32_t>(m_sections[i].end + by);
    }
}

void TIniFile::InsertEntry(size_t number, uint32_t place) {
    TSection& sec = m_sections[number];
    m_entries.insert(m_entries.begin() + sec.end, place);
    ++sec.end;
    ShiftSectionsAfter(number, 1);
}

bool TIniFile::SectionExists(const std::string& sSection) const {
    return FindSection(sSection).has_value();
}

std::optional<uint32_t> TIniFile::FindEntry(size_t number, std::string_view sKey) const {
    for (uint32_t i = m_sections[number].begin; i < m_sections[number].end; ++i)
        if (SameText(Key(m_entries[i]), sKey))
            return i;
    return std::nullopt;
}

bool TIniFile::ValueExists(const std::string& sSection, const std::string& sKey) const {
    const std::optional<size_t> number = FindSection(sSection);
    return number && FindEntry(*number, sKey);
}

std::string TIniFile::ReadString(const std::string& sSection, const std::string& sKey,
                                 const std::string& sDefault) const {
    const std::optional<size_t> number = FindSection(sSection);
    const std::optional<uint32_t> entry = number ? FindEntry(*number, sKey) : std::nullopt;
    return entry ? std::string(Entry(m_entries[*entry]).second) : sDefault;
}

size_t TIniFile::SectionForWriting(const std::string& sSection) {
    const std::string section(TrimView(StripLineBreaks(sSection)));
    if (const std::optional<size_t> number = FindSection(section))
        return *number;
    const size_t at = m_text.size();
    m_text += section + '\n';
    AddSection(std::string_view(m_text).substr(at, section.size()));
    return m_sections.size() - 1;
}

void TIniFile::WriteString(const std::string& sSection, const std::string& sKey, const std::string& sValue) {
    const size_t number = SectionForWriting(sSection);
    const uint32_t line = AddLine(sKey, sValue);
    if (const std::optional<uint32_t> entry = FindEntry(number, Key(line)))
        m_entries[*entry] = line;
    else
        InsertEntry(number, line);
}

void TIniFile::AppendString(const std::string& sSection, const std::string& sKey, const std::string& sValue) {
    const size_t number = SectionForWriting(sSection);
    InsertEntry(number, AddLine(sKey, sValue));
}

std::vector<std::string> TIniFile::ReadSections() const {
    std::vector<std::string> names;
    for (size_t number = 0; number < m_sections.size(); ++number)
        names.emplace_back(Name(number));
    return names;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& sSection) const {
    std::vector<std::string> keys;
    ForEachEntry(sSection, [&](std::string_view key, std::string_view) { keys.emplace_back(key); });
    return keys;
}

void TIniFile::EraseSection(const std::string& sSection) {
    const std::optional<size_t> number = FindSection(sSection);
    if (!number)
        return;
    const TSection sec = m_sections[*number];
    m_entries.erase(m_entries.begin() + sec.begin, m_entries.begin() + sec.end);
    ShiftSectionsAfter(*number, -static_cast<int64_t>(sec.end - sec.begin));
    m_sections.erase(m_sections.begin() + static_cast<std::ptrdiff_t>(*number));
    IndexSections();
}

void TIniFile::DeleteKey(const std::string& sSection, const std::string& sKey) {
    const std::optional<size_t> number = FindSection(sSection);
    if (!number)
        return;
    TSection& sec = m_sections[*number];
    const auto first = m_entries.begin() + sec.begin, last = m_entries.begin() + sec.end;
    const auto kept = std::remove_if(first, last, [&](uint32_t at) { return SameText(Key(at), sKey); });
    const auto removed = static_cast<uint32_t>(last - kept);
    m_entries.erase(kept, last);
    sec.end -= removed;
    ShiftSectionsAfter(*number, -static_cast<int64_t>(removed));
}
