#include "util/StringUtil.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

namespace {

bool IsTrimmed(unsigned char c) {
    return c <= ' ';
}

const char* const cBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsTrimmed(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && IsTrimmed(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

std::string LowerCase(const std::string& s) {
    std::string t = s;
    std::transform(t.begin(), t.end(), t.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return t;
}

std::string UpperCase(const std::string& s) {
    std::string t = s;
    std::transform(t.begin(), t.end(), t.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return t;
}

bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

bool StartsWith(const std::string& s, const std::string& prefix) {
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

bool HasLineBreak(const std::string& s) {
    return s.find_first_of("\r\n") != std::string::npos;
}

std::vector<std::string> SplitLines(const std::string& s) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < s.size()) {
        size_t end = s.find('\n', start);
        if (end == std::string::npos)
            end = s.size();
        std::string line = s.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

bool TryStrToInt64(const std::string& s, long long& out) {
    if (s.empty())
        return false;
    const char* b = s.data();
    const char* e = b + s.size();
    if (*b == '+')
        ++b;
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e;
}

bool TryStrToUInt64(const std::string& s, unsigned long long& out) {
    if (s.empty() || s[0] == '-')
        return false;
    const char* b = s.data();
    const char* e = b + s.size();
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e;
}

int ParseNumberAfterPrefix(const std::string& sText, const std::string& sPrefix) {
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
        if (t[i] == '"' && t[i + 1] == '"' && i + 2 < t.size())
            ++i;
    }
    return Trim(inner);
}

std::string EncodeBase64(const std::string& sData) {
    std::string out;
    out.reserve((sData.size() + 2) / 3 * 4);
    for (size_t i = 0; i < sData.size(); i += 3) {
        const size_t n = std::min<size_t>(3, sData.size() - i);
        uint32_t v = 0;
        for (size_t k = 0; k < 3; ++k)
            v = (v << 8) | (k < n ? static_cast<unsigned char>(sData[i + k]) : 0u);
        for (size_t k = 0; k < 4; ++k)
            out += k <= n ? cBase64Alphabet[(v >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return out;
}

bool DecodeBase64(const std::string& sText, std::string& sData) {
    if (sText.size() % 4 != 0)
        return false;
    std::string out;
    out.reserve(sText.size() / 4 * 3);
    for (size_t i = 0; i < sText.size(); i += 4) {
        const bool last = i + 4 == sText.size();
        // Padding only at the end: "xx==" or "xxx=".
        const size_t pad = last ? (sText[i + 3] == '=') + (sText[i + 2] == '=' && sText[i + 3] == '=') : 0;
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) {
            const int d = k < 4 - pad ? Base64Value(sText[i + k]) : 0;
            if (d < 0)
                return false;
            v = (v << 6) | static_cast<uint32_t>(d);
        }
        for (size_t k = 0; k < 3 - pad; ++k)
            out += static_cast<char>((v >> (16 - 8 * k)) & 0xFF);
    }
    sData = std::move(out);
    return true;
}
