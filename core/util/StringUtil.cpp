#include "util/StringUtil.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

namespace {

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

bool IsTrimmed(unsigned char c) {
    return c <= ' ';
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

std::string TrimLeft(const std::string& s) {
    size_t b = 0;
    while (b < s.size() && IsTrimmed(static_cast<unsigned char>(s[b])))
        ++b;
    return s.substr(b);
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

size_t Utf8Length(const std::string& s) {
    return static_cast<size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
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

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    if (from.empty())
        return;
    for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
        s.replace(pos, from.size(), to);
}

std::string RemoveFirstIgnoringCase(const std::string& s, const std::string& what) {
    if (what.empty())
        return s;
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
        pieces.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return pieces;
        start = end + 1;
    }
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

namespace {

// Length of the sequence that the lead byte c starts; 0 for a byte that cannot start one.
size_t Utf8SequenceLength(unsigned char c) {
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return 2;
    if (c >= 0xE0 && c <= 0xEF)
        return 3;
    if (c >= 0xF0 && c <= 0xF4)
        return 4;
    return 0;
}

// The allowed range of the second byte after the lead byte c (it excludes overlongs, surrogates and
// code points past U+10FFFF); every later byte is 0x80..0xBF.
bool SecondByteFits(unsigned char lead, unsigned char c) {
    switch (lead) {
    case 0xE0:
        return c >= 0xA0 && c <= 0xBF;
    case 0xED:
        return c >= 0x80 && c <= 0x9F;
    case 0xF0:
        return c >= 0x90 && c <= 0xBF;
    case 0xF4:
        return c >= 0x80 && c <= 0x8F;
    default:
        return c >= 0x80 && c <= 0xBF;
    }
}

// How many bytes from pos form a valid prefix of one sequence (at most its length); 0 when the lead
// byte is invalid.
size_t ValidSequencePrefix(const std::string& s, size_t pos, size_t& sequenceLength) {
    const auto lead = static_cast<unsigned char>(s[pos]);
    sequenceLength = Utf8SequenceLength(lead);
    if (sequenceLength == 0)
        return 0;
    size_t n = 1;
    while (n < sequenceLength && pos + n < s.size()) {
        const auto c = static_cast<unsigned char>(s[pos + n]);
        const bool fits = n == 1 ? SecondByteFits(lead, c) : (c >= 0x80 && c <= 0xBF);
        if (!fits)
            break;
        ++n;
    }
    return n;
}

} // namespace

bool IsValidUtf8(const std::string& s) {
    size_t pos = 0;
    while (pos < s.size()) {
        size_t length = 0;
        if (ValidSequencePrefix(s, pos, length) != length || length == 0)
            return false;
        pos += length;
    }
    return true;
}

size_t Utf8IncompleteTailLength(const std::string& s) {
    // A sequence is at most four bytes long, so its lead byte is among the last three.
    for (size_t back = 1; back <= 3 && back <= s.size(); ++back) {
        const size_t pos = s.size() - back;
        const auto c = static_cast<unsigned char>(s[pos]);
        if (c >= 0x80 && c <= 0xBF)
            continue;
        size_t length = 0;
        const size_t valid = ValidSequencePrefix(s, pos, length);
        return (length > back && valid == back) ? back : 0;
    }
    return 0;
}

std::u32string Utf8ToUtf32(const std::string& s) {
    std::u32string out;
    out.reserve(s.size());
    size_t pos = 0;
    while (pos < s.size()) {
        size_t length = 0;
        const size_t valid = ValidSequencePrefix(s, pos, length);
        if (length == 0 || valid != length) {
            out += U'\uFFFD';
            pos += valid == 0 ? 1 : valid;
            continue;
        }
        const auto lead = static_cast<unsigned char>(s[pos]);
        char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t i = 1; i < length; ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(s[pos + i]) & 0x3F);
        out += cp;
        pos += length;
    }
    return out;
}

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Utf32ToUtf8(const std::u32string& s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t cp : s)
        AppendUtf8(out, cp);
    return out;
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

bool HasLineBreak(const std::string& s) {
    return s.find_first_of("\r\n") != std::string::npos;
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
