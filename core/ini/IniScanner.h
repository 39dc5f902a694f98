#pragma once

#include "util/StringUtil.h"

#include <string>
#include <string_view>
#include <utility>

// The line rules of the programs' INI files, walked once without copying: every line trimmed; empty lines,
// lines that begin with ";" and lines before the first section left out; "[name]" opens the section of
// the trimmed name; any other line is an entry, the trimmed text before its first "=" the key and the
// trimmed text after it the value (a line without "=" is a key without value).

// The text of the file's bytes: UTF-8 (a byte-order mark dropped), or UTF-16 with its byte-order mark,
// converted into storage. The view points into sBytes or storage.
std::string_view IniText(const std::string& sBytes, std::string& storage);
// The same text held by itself: the bytes moved, not copied, when they are UTF-8.
std::string TakeIniText(std::string sBytes);

// The key and value of an entry line already trimmed: the trimmed text before its first "=" and after it.
inline std::pair<std::string_view, std::string_view> SplitIniEntry(std::string_view line) {
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return {line, std::string_view()};
    return {TrimView(line.substr(0, eq)), TrimView(line.substr(eq + 1))};
}

// One line of the text by the rules above (inSection: whether a section has begun before it); the views
// point into the line.
template <class TOnSection, class TOnEntry>
void ScanIniLine(std::string_view rawLine, bool& inSection, TOnSection&& onSection, TOnEntry&& onEntry) {
    const std::string_view line = TrimView(rawLine);
    if (line.empty() || line[0] == ';')
        return;
    if (line.front() == '[' && line.back() == ']') {
        onSection(TrimView(line.substr(1, line.size() - 2)));
        inSection = true;
        return;
    }
    if (!inSection)
        return;
    const auto [key, value] = SplitIniEntry(line);
    onEntry(key, value);
}

// Calls onSection(name) for each section line and onEntry(key, value) for each entry of a section, in the
// order of the text; the views point into the text. An entry's key begins where its trimmed line does.
template <class TOnSection, class TOnEntry>
void ScanIniLines(std::string_view text, TOnSection&& onSection, TOnEntry&& onEntry) {
    bool inSection = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        ScanIniLine(text.substr(start, end - start), inSection, onSection, onEntry);
        start = end + 1;
    }
}
