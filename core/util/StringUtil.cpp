/*
 * Text helpers that treat bytes as ASCII: case changes and comparisons touch only A-Z and a-z, and
 * trimming drops every byte up to the space. Number parsing rests on std::from_chars and accepts a
 * text only when the whole of it is a number.
 */
#include "util/StringUtil.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace {

bool IsTrimmed(unsigned char c) {
    // Control bytes and the space count as blanks; the cast to unsigned char keeps bytes from 0x80
    // up above ' ', so they stay.
    return c <= ' ';
}

} // namespace

std::string_view TrimView(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsTrimmed(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && IsTrimmed(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

std::string Trim(const std::string& s) {
    return std::string(TrimView(s));
}

std::string TrimLeft(const std::string& s) {
    size_t b = 0;
    while (b < s.size() && IsTrimmed(static_cast<unsigned char>(s[b])))
        ++b;
    return s.substr(b);
}

std::string LowerCase(const std::string& s) {
    std::string t = s;
    std::transform(t.begin(), t.end(), t.begin(),
                   [](unsigned char c) { return static_cast<char>(AsciiLower(c)); });
    return t;
}

std::string UpperCase(const std::string& s) {
    std::string t = s;
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
    });
    return t;
}

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return AsciiLower(static_cast<unsigned char>(x)) == AsciiLower(static_cast<unsigned char>(y));
           });
}

bool StartsWith(const std::string& s, const std::string& prefix) {
    // rfind from position 0 only tests the start and does not scan the rest; an empty prefix
    // always matches.
    return s.rfind(prefix, 0) == 0;
}

bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string StripLineBreaks(const std::string& s) {
    std::string t;
    t.reserve(s.size());
    for (char c : s)
        if (c != '\r' && c != '\n')
            t += c;
    return t;
}

std::vector<std::string> SplitLines(const std::string& s) {
    std::vector<std::string> lines;
    ForEachLine(s, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    if (from.empty())
        return;
    // The search resumes after the inserted text, so a replacement that contains from is not
    // replaced again: "a" to "aa" in "aa" gives "aaaa".
    for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
        s.replace(pos, from.size(), to);
}

std::string RemoveFirstIgnoringCase(const std::string& s, const std::string& what) {
    if (what.empty())
        return s;
    // ASCII folding keeps every byte in place, so a position in the lowered copies is also one in
    // s, and what.size() bytes are removed there.
    const auto pos = LowerCase(s).find(LowerCase(what));
    if (pos == std::string::npos)
        return s;
    return s.substr(0, pos) + s.substr(pos + what.size());
}

std::vector<std::string> SplitString(const std::string& s, char cDelimiter) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        const size_t end = s.find(cDelimiter, start);
        // Each delimiter ends a piece, so "a,,b" gives "a", "" and "b"; a trailing delimiter adds
        // an empty piece, and an empty text gives one empty piece.
        pieces.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return pieces;
        start = end + 1;
    }
}

bool TryStrToInt64(std::string_view s, long long& out) {
    if (s.empty())
        return false;
    const char* b = s.data();
    const char* e = b + s.size();
    // from_chars takes no '+', so one is skipped here; p == e refuses trailing text such as "12x".
    if (*b == '+')
        ++b;
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e;
}

bool TryStrToUInt64(std::string_view s, unsigned long long& out) {
    // A sign is refused: '-' here, and '+' by from_chars itself.
    if (s.empty() || s[0] == '-')
        return false;
    const char* b = s.data();
    const char* e = b + s.size();
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e;
}

bool HasLineBreak(const std::string& s) {
    return s.find_first_of("\r\n") != std::string::npos;
}

int ParseNumberAfterPrefix(const std::string& sText, const std::string& sPrefix) {
    // -1 means the prefix is missing or nothing follows it, and -2 that the rest is not a number
    // within int range; "n= 42 " with the prefix "n=" gives 42.
    if (!StartsWith(sText, sPrefix))
        return -1;
    const std::string rest = Trim(sText.substr(sPrefix.size()));
    if (rest.empty())
        return -1;
    long long n = 0;
    if (!TryStrToInt64(rest, n) || n < INT32_MIN || n > INT32_MAX)
        return -2;
    return static_cast<int>(n);
}

std::string DequotedValue(const std::string& s) {
    const std::string t = Trim(s);
    if (t.size() < 2 || t.front() != '"' || t.back() != '"')
        return t;
    std::string inner;
    for (size_t i = 1; i + 1 < t.size(); ++i) {
        inner += t[i];
        // A doubled quote inside stands for one quote, so "a""b" with its outer quotes gives a"b.
        if (t[i] == '"' && t[i + 1] == '"' && i + 2 < t.size())
            ++i;
    }
    return Trim(inner);
}
