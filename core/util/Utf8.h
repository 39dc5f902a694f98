#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// UTF-8 text: its length in characters, its checks and its conversions.

// The number of characters of a UTF-8 text (continuation bytes not counted).
size_t Utf8Length(const std::string& s);
// Well-formed UTF-8: no stray continuation bytes, overlong forms, surrogates or code points past U+10FFFF.
bool IsValidUtf8(const std::string& s);
// The number of bytes at the end of s that begin a UTF-8 sequence that is not complete yet (0 to 3); they
// belong with what the writer sends next.
size_t Utf8IncompleteTailLength(const std::string& s);
// Appends the code point cp in UTF-8; a surrogate or a number past U+10FFFF, which UTF-8 cannot hold,
// becomes U+FFFD.
void AppendUtf8(std::string& out, uint32_t cp);
// The text with every control character (U+0000 to U+001F, U+007F to U+009F), line or paragraph separator
// (U+2028, U+2029), format character (general category Cf: the bidirectional controls, joiners, invisible
// operators) and default-ignorable code point (fillers, variation selectors, tags: what shows nothing)
// written as a visible escape: "\x1B" for those below U+0080, "\u202E" (four hex digits) for the others up
// to U+FFFF and "\U000E0001" (eight hex digits, as C++ and Python write it) for those above; every byte
// that is not part of valid UTF-8 is written as "\xFF". What is left is valid UTF-8 that no terminal or
// reader takes for a command or a line end, shows in another order than it holds or hides a character of.
std::string Utf8Visible(const std::string& s);
// Conversions for text that is valid UTF-8 (invalid bytes become U+FFFD).
std::u32string Utf8ToUtf32(const std::string& s);
std::string Utf32ToUtf8(const std::u32string& s);

// UTF-16 text given in pieces, as UTF-8: a pair of surrogates is one character, a lone surrogate becomes
// U+FFFD. A unit may be split between two pieces; a last odd byte is dropped.
class TUtf16Decoder {
public:
    explicit TUtf16Decoder(bool bBigEndian) : m_bigEndian(bBigEndian) {}
    // Appends the characters that the bytes complete to out.
    void Take(std::string_view bytes, std::string& out);
    // Appends what the text's end completes: U+FFFD for a high surrogate left without its pair.
    void Finish(std::string& out);

private:
    bool m_bigEndian;
    int m_oddByte = -1;  // a unit's first byte, waiting for its second
    uint32_t m_high = 0; // a high surrogate, waiting for its low one
};
// The whole text from bytes (byte-order mark excluded).
std::string Utf16ToUtf8(std::string_view bytes, bool bBigEndian);
