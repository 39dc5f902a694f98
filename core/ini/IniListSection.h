#pragma once

#include "ini/IniFile.h"

#include <string>

// Sections that list numbered identifiers, each with one value ("schedules", "jobs").

// The key of the last line whose value, with enclosing quotes removed, equals the trimmed value; "" when
// none.
std::string FindKeyForValue(const TIniFile& ini, const std::string& sSection, const std::string& sValue);
// The highest number among the keys made of the word and a number, 0 when there is none.
int HighestKeyNumber(const TIniFile& ini, const std::string& sSection, const std::string& sWord);
