/*
 * Turns text into a boolean by matching a caller-given list of lower-case true words, and writes
 * booleans as "true" or "false".
 */
#include "util/BooleanText.h"

#include "util/StringUtil.h"

#include <algorithm>

bool StringToBoolean(const std::string& s, std::span<const std::string_view> trueWords) {
    const std::string t = LowerCase(Trim(s));
    return std::ranges::find(trueWords, t) != trueWords.end();
}

std::string BooleanToString(bool b) {
    return b ? "true" : "false";
}
