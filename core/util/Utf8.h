#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// UTF-8 text: its length in characters, its checks and its conversions.

// The number of characters of a UTF-8 text (continuation bytes not counted).
size_t Utf8Length(const std::string& s);
// Well-formed UTF-8: no stray continuation bytes, overlong forms, surrogates or code points past U+10FFFF.
bool IsValidUtf8(const std::string& s);
// The number of bytes at the end of s that begin a UTF-8 sequence that is not complete yet (0 to 3); they
// belong with what the writer sends next.
size_t Utf8IncompleteTailLength(const std::string& s);
// Appends the code point cp in UTF-8.
void AppendUtf8(std::string& out, uint32_t cp);
// The text with every control character (U+0000 to U+001F, U+007F to U+009F), bidirectional control
// (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) and line or paragraph separator (U+2028,
// U+2029) written as a visible escape, "\x1B" for those below U+0080 and "\u202E" for the others, and
// every byte that is not part of valid UTF-8 as "\xFF": what is left is valid UTF-8 that no terminal or
// reader takes for a command or a line end, or shows in another order than it holds.
std::string Utf8Visible(const std::string& s);
// Conversions for text that is valid UTF-8 (invalid bytes become U+FFFD).
std::u32string Utf8ToUtf32(const std::string& s);
std::string Utf32ToUtf8(const std::u32string& s);
