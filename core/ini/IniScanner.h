#pragma once

#include "util/StringUtil.h"

#include <string>
#include <string_view>

// The line rules of the programs' INI files, walked once without copying: every line trimmed; empty lines,
// lines that begin with ";" and lines before the first section left out; "[name]" opens the section of
// the trimmed name; any other line is an entry, the trimmed text before its first "=" the key and the
// trimmed text after it the value (a line without "=" is a key without value).

// The text of the file's bytes: UTF-8 (a byte-order mark dropped), or UTF-16 with its byte-order mark,
// converted into storage. The view points into sBytes or storage.
std::string_view IniText(const std::string& sBytes, std::string& storage);

// Calls onSection(name) for each section line and onEntry(key, value) for each entry of a section, in the
// order of the text; the views point into the text.
template <class TOnSection, class TOnEntry>
void ScanIniLines(std::string_view text, TOnSection&& onSection, TOnEntry&& onEntry) {
    bool inSection = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = TrimView(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == ';')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            onSection(TrimView(line.substr(1, line.size() - 2)));
            inSection = true;
            continue;
        }
        if (!inSection)
            continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            onEntry(line, std::string_view());
        else
            onEntry(TrimView(line.substr(0, eq)), TrimView(line.substr(eq + 1)));
    }
}
