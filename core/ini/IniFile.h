#pragma once

#include "ini/FileSizeLimits.h"

#include <string>
#include <unordered_map>
#include <vector>

// The programs' own INI files, read whole and rewritten whole. Sections and keys match without regard to
// case, the first line with a key wins, a key written again keeps its place, new keys and sections go to
// the end. Lines keep their order, repeated keys included.
class TIniFile {
public:
    struct TEntry {
        std::string key;
        std::string value;
    };
    struct TSection {
        std::string name;
        std::vector<TEntry> entries;
    };

    TIniFile() = default;
    // Reads the file when it exists; a missing or unreadable file, or one larger than maxBytes, reads as
    // empty.
    explicit TIniFile(std::string sPath, size_t maxBytes = cMaxSettingsFileBytes);

    const std::string& Path() const { return m_path; }
    bool Loaded() const { return m_loaded; }

    // Parses text (UTF-8, or UTF-16 with its byte-order mark) into this file's sections.
    void Parse(const std::string& sBytes);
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
    // The keys of a section in file order (repeated keys repeated).
    std::vector<std::string> ReadSection(const std::string& sSection) const;
    const TSection* FindSection(const std::string& sSection) const;
    void EraseSection(const std::string& sSection);
    void DeleteKey(const std::string& sSection, const std::string& sKey);
    const std::vector<TSection>& Sections() const { return m_sections; }

private:
    TSection* FindSectionMutable(const std::string& sSection);
    // The section, added at the end when it is missing.
    TSection& SectionForWriting(const std::string& sSection);
    // Adds a section at the end and to the index.
    TSection& AddSection(std::string sName);
    std::string m_path;
    bool m_loaded = false;
    std::vector<TSection> m_sections;
    // Each section's place by its name in lower case, so that a file of many sections is read in time
    // linear in its length (the worker reads one in every cycle).
    std::unordered_map<std::string, size_t> m_index;
};

// Reads a whole regular file; false when it cannot be read, is a link, is no regular file or holds more
// than maxBytes (that one with a log line: it counts as damaged).
bool ReadWholeFile(const std::string& sPath, std::string& sBytes, size_t maxBytes);
