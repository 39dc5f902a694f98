#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

// Booleans in texts.

// True when the text, trimmed and lower-cased, is one of trueWords (given in lower case); False for
// anything else. The stores do not agree on the words: the database's flags say "t" or "y", the settings
// and schedules files "true" or "yes", and the jobs file also "on"; so each reader names its own.
bool StringToBoolean(const std::string& s, std::span<const std::string_view> trueWords);

// The words for True in the settings and schedules files.
inline constexpr std::array<std::string_view, 2> cFileTrueWords = {"true", "yes"};

// "true" or "false", as the settings, schedules and jobs files write it.
std::string BooleanToString(bool b);
