/*
 * Answers two lookups over a list section of a TIniFile: the key holding a value, found by walking
 * every entry, and the highest number among keys made of a word and a number.
 */
#include "ini/IniListSection.h"

#include "util/StringUtil.h"

#include <algorithm>

std::string FindKeyForValue(const TIniFile& ini, const std::string& sSection, const std::string& sValue) {
    const std::string wanted = Trim(sValue);
    std::string found;
    ini.ForEachEntry(sSection, [&](std::string_view key, std::string_view value) {
        // found is overwritten on each match, so the key of the last matching line wins.
        if (DequotedValue(std::string(value)) == wanted)
            found = key;
    });
    return found;
}

int HighestKeyNumber(const TIniFile& ini, const std::string& sSection, const std::string& sWord) {
    // Starting at 0 keeps the result at least 0, however the keys parse.
    int highest = 0;
    for (const std::string& key : ini.ReadSection(sSection))
        highest = std::max(highest, ParseNumberAfterPrefix(key, sWord));
    return highest;
}
