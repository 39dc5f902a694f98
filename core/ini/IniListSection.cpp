#include "ini/IniListSection.h"

#include "util/StringUtil.h"

#include <algorithm>

std::string FindKeyForValue(const TIniFile& ini, const std::string& sSection, const std::string& sValue) {
    const std::string wanted = Trim(sValue);
    std::string found;
    if (const TIniFile::TSection* section = ini.FindSection(sSection))
        for (const TIniFile::TEntry& entry : section->entries)
            if (DequotedValue(entry.value) == wanted)
                found = entry.key;
    return found;
}

int HighestKeyNumber(const TIniFile& ini, const std::string& sSection, const std::string& sWord) {
    int highest = 0;
    for (const std::string& key : ini.ReadSection(sSection))
        highest = std::max(highest, ParseNumberAfterPrefix(key, sWord));
    return highest;
}
