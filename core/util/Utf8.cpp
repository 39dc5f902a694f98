#include "util/Utf8.h"

#include <algorithm>
#include <unicode/uchar.h>

size_t Utf8Length(const std::string& s) {
    return static_cast<size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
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

namespace {

// Characters that a log line must not hold as they are, beyond the C0 and C1 controls: the line and
// paragraph separators end a line for some readers; a format character (a bidirectional control, a joiner,
// an invisible operator) or a default-ignorable one (which shows nothing: a filler, a variation selector, a
// tag) makes a line show something other than it holds, or two names that look the same differ. The
// properties are Unicode's own, kept up to date with each of its versions by ICU.
bool IsHidden(uint32_t cp) {
    const auto c = static_cast<UChar32>(cp);
    return cp == 0x2028 || cp == 0x2029 || u_charType(c) == U_FORMAT_CHAR ||
           u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

// How many bytes from pos are printable ASCII.
size_t PrintableAsciiRun(const std::string& s, size_t pos) {
    size_t end = pos;
    while (end < s.size() && s[end] >= 0x20 && s[end] < 0x7F)
        ++end;
    return end - pos;
}

uint32_t CodePointAt(const std::string& s, size_t pos, size_t length) {
    const auto lead = static_cast<unsigned char>(s[pos]);
    uint32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(s[pos + i]) & 0x3F);
    return cp;
}

} // namespace

std::string Utf8Visible(const std::string& s) {
    static const char cHex[] = "0123456789ABCDEF";
    const auto escape = [&](std::string& out, const char* sForm, unsigned value, int digits) {
        out += sForm;
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
            out += cHex[(value >> shift) & 0xF];
    };
    std::string out;
    out.reserve(s.size());
    size_t pos = 0;
    while (pos < s.size()) {
        // Printable ASCII, most of every line, is kept a run at a time without a look at its properties.
        const size_t run = PrintableAsciiRun(s, pos);
        if (run > 0) {
            out.append(s, pos, run);
            pos += run;
            continue;
        }
        const auto lead = static_cast<unsigned char>(s[pos]);
        size_t length = 0;
        if (ValidSequencePrefix(s, pos, length) != length || length == 0) {
            escape(out, "\\x", lead, 2);
            ++pos;
            continue;
        }
        const uint32_t cp = CodePointAt(s, pos, length);
        if (cp < 0x80)
            escape(out, "\\x", cp, 2);
        else if (cp <= 0x9F || IsHidden(cp))
            escape(out, cp > 0xFFFF ? "\\U" : "\\u", cp, cp > 0xFFFF ? 8 : 4);
        else
            out.append(s, pos, length);
        pos += length;
    }
    return out;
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
        out += static_cast<char32_t>(CodePointAt(s, pos, length));
        pos += length;
    }
    return out;
}

void AppendUtf8(std::string& out, uint32_t cp) {
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        cp = 0xFFFD;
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

namespace {

bool IsHighSurrogate(uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

void TUtf16Decoder::Take(std::string_view bytes, std::string& out) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (m_oddByte < 0) {
            m_oddByte = byte;
            continue;
        }
        const uint32_t unit = m_bigEndian ? (static_cast<uint32_t>(m_oddByte) << 8 | byte)
                                          : (static_cast<uint32_t>(byte) << 8 | m_oddByte);
        m_oddByte = -1;
        if (m_high != 0 && IsLowSurrogate(unit)) {
            AppendUtf8(out, 0x10000 + ((m_high - 0xD800) << 10) + (unit - 0xDC00));
            m_high = 0;
            continue;
        }
        // A surrogate without its pair is written as U+FFFD by AppendUtf8.
        if (m_high != 0)
            AppendUtf8(out, m_high);
        m_high = IsHighSurrogate(unit) ? unit : 0;
        if (m_high == 0)
            AppendUtf8(out, unit);
    }
}

void TUtf16Decoder::Finish(std::string& out) {
    if (m_high != 0)
        AppendUtf8(out, m_high);
    m_high = 0;
    m_oddByte = -1;
}

std::string Utf16ToUtf8(std::string_view bytes, bool bBigEndian) {
    std::string out;
    TUtf16Decoder decoder(bBigEndian);
    decoder.Take(bytes, out);
    decoder.Finish(out);
    return out;
}
