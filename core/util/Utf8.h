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
