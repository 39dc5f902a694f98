#pragma once

#include "ini/FileSizeLimits.h"
#include "util/FoldedIndex.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The programs' own INI files, read whole and rewritten whole. Sections and keys match without regard to
// case, the first line with a key wins, a key written again keeps its place, new keys and sections go to
// the end. Lines keep their order, repeated keys included. A section met again adds its lines to the first
// one of its name, whose spelling and place stay, and is written back as part of it. Names and values are
// held as the file reads them back: trimmed, a key ending at its first "=".
class TIniFile {
public:
    TIniFile() = default;
    // Reads the file when it exists; a missing or unreadable file, or one larger than maxBytes or damaged
    // (see Parse), reads as empty.
    explicit TIniFile(std::string sPath, size_t maxBytes = cMaxSettingsFileBytes);

    const std::string& Path() const { return m_path; }
    bool Loaded() const { return m_loaded; }

    // Parses text (UTF-8, or UTF-16 with its byte-order mark) into this file's sections. A text of more
    // sections than cMaxIniSections counts as damaged: false, with a log line, and no sections.
    bool Parse(std::string sBytes);
    // The whole file as it is written: UTF-8 byte-order mark, sections, one empty line after each.
    std::string Text() const;
    // Writes the file through WriteFileAtomically, so a reader never sees half of it and a full disk keeps
    // the old file. False when it could not be written.
    bool Save() const;
    bool SaveAs(const std::string& sPath) const;

    bool SectionExists(const std::string& sSection) const;
    bool ValueExists(const std::string& sSection, const std::string& sKey) const;
    std::string ReadString(const std::string& sSection, const std::string& sKey,
                           const std::string& sDefault) const;
    // Line breaks are removed from names and values: a value must never become a line of its own.
    void WriteString(const std::string& sSection, const std::string& sKey, const std::string& sValue);
    // Adds the key at the end of its section without looking for it first, for a writer whose keys are all
    // new (a list of a million entries is written in time linear in its length).
    void AppendString(const std::string& sSection, const std::string& sKey, const std::string& sValue);
    std::vector<std::string> ReadSections() const;
    size_t SectionCount() const { return m_sections.size(); }
    // The keys of a section in file order (repeated keys repeated).
    std::vector<std::string> ReadSection(const std::string& sSection) const;
    // Calls onEntry(key, value) for each line of the section in file order; the views last until the next
    // change.
    template <class TOnEntry> void ForEachEntry(const std::string& sSection, TOnEntry&& onEntry) const {
        if (const std::optional<size_t> number = FindSection(sSection))
            for (uint32_t i = m_sections[*number].begin; i < m_sections[*number].end; ++i) {
                const auto [key, value] = Entry(m_entries[i]);
                onEntry(key, value);
            }
    }
    void EraseSection(const std::string& sSection);
    void DeleteKey(const std::string& sSection, const std::string& sKey);

private:
    // Names and entries are places in m_text, so that a file of many short lines costs a few bytes a line
    // more than its text: a section is its name's place and length and the range of its entries, an entry
    // the place where its line begins.
    struct TSection {
        uint32_t nameAt = 0;
        uint32_t nameLength = 0;
        uint32_t begin = 0; // its entries in m_entries
        uint32_t end = 0;
    };
    std::string_view Name(size_t number) const;
    std::pair<std::string_view, std::string_view> Entry(uint32_t at) const;
    std::string_view Key(uint32_t at) const { return Entry(at).first; }
    // Adds an entry's line at the end of the text; its place.
    uint32_t AddLine(const std::string& sKey, const std::string& sValue);
    // Numbers the sections of the text and counts their entries (a section met again counts with the first
    // one of its name); false when there are too many.
    bool CountSections(std::string_view text, std::vector<uint32_t>& counts);
    std::optional<size_t> FindSection(const std::string& sSection) const;
    // The place in m_entries of the section's first line whose key is sKey (letter case aside).
    std::optional<uint32_t> FindEntry(size_t number, std::string_view sKey) const;
    // The section's number, added at the end when it is missing.
    size_t SectionForWriting(const std::string& sSection);
    // Adds a section whose name lies in the text at the end and to the index.
    void AddSection(std::string_view name);
    // Adds the place as the last entry of the section.
    void InsertEntry(size_t number, uint32_t place);
    // Moves the entries of the sections after number by that many places.
    void ShiftSectionsAfter(size_t number, int64_t by);
    void IndexSections();
    void Clear();
    std::string m_path;
    bool m_loaded = false;
    // The file's text, followed by the names and lines written since.
    std::string m_text;
    std::vector<TSection> m_sections;
    // The places of the entries' lines, section after section.
    std::vector<uint32_t> m_entries;
    // Each section's number by its name without regard to case, so that a file of many sections is read
    // in time linear in its length (the worker reads one in every cycle).
    TFoldedIndex m_index;
};

// Reads a whole regular file; false when it cannot be read, is a link, is no regular file or holds more
// than maxBytes (that one with a log line: it counts as damaged).
bool ReadWholeFile(const std::string& sPath, std::string& sBytes, size_t maxBytes);
// The log line of a file that is not read because it holds more than maxBytes.
void LogFileTooLarge(const std::string& sPath, size_t maxBytes);
// The log line of a file that is not read and counts as damaged, sWhy saying what it holds.
void LogFileDamaged(const std::string& sPath, const std::string& sWhy);
