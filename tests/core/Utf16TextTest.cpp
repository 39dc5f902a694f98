#include "tests/support/TestSupport.h"

#include "ini/IniFile.h"
#include "ini/IniSectionReader.h"
#include "util/Utf8.h"

#include <gtest/gtest.h>

namespace {

const std::string cReplacement = "\xEF\xBF\xBD";

// Little-endian UTF-16 of the units.
std::string Units(std::initializer_list<uint16_t> units) {
    std::string bytes;
    for (const uint16_t unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// A surrogate without its pair becomes U+FFFD, as an invalid sequence does in every reader of UTF-8 text;
// a pair is one character, whether the text comes whole or a byte at a time.
TEST(Utf16TextTest, ALoneSurrogateBecomesTheReplacementCharacter) {
    const struct {
        const char* label;
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {"a pair", Units({'a', 0xD83D, 0xDE00, 'b'}),
         "a\xF0\x9F\x98\x80"
         "b"},
        {"a high one before a letter", Units({0xD800, 'k'}), cReplacement + "k"},
        {"a high one at the end", Units({'k', 0xDBFF}), "k" + cReplacement},
        {"a low one alone", Units({0xDC00, 'k'}), cReplacement + "k"},
        {"two high ones, then a low one", Units({0xD800, 0xD83D, 0xDE00}), cReplacement + "\xF0\x9F\x98\x80"},
        {"a last odd byte", Units({'k'}) + "\x41", "k"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf16ToUtf8(c.bytes, false), c.utf8) << c.label;
        std::string piecewise;
        TUtf16Decoder decoder(false);
        for (const char byte : c.bytes)
            decoder.Take(std::string_view(&byte, 1), piecewise);
        decoder.Finish(piecewise);
        EXPECT_EQ(piecewise, c.utf8) << c.label;
        EXPECT_TRUE(IsValidUtf8(piecewise)) << c.label;
    }
    std::string bigEndian;
    for (const uint16_t unit : std::initializer_list<uint16_t>{0xD800, 'k'})
        bigEndian += std::string{static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
    EXPECT_EQ(Utf16ToUtf8(bigEndian, true), cReplacement + "k");
}

// "[J]" then "k=" and a lone high surrogate, in UTF-16 with its byte-order mark: every reader of INI text
// gives U+FFFD, never the surrogate's own three bytes, which are no valid UTF-8.
TEST(Utf16TextTest, IniReadersGiveTheReplacementCharacterForALoneSurrogate) {
    const std::string bytes("\xFF\xFE\x5B\x00\x4A\x00\x5D\x00\x0A\x00\x6B\x00\x3D\x00\x00\xD8\x0A\x00", 18);
    TIniFile ini;
    ASSERT_TRUE(ini.Parse(bytes));
    EXPECT_EQ(ini.ReadString("J", "k", ""), cReplacement);

    TCoreFixtureState state;
    const std::string path = state.temp.File("surrogate.ini");
    WriteFileText(path, bytes);
    std::string section;
    ASSERT_TRUE(ReadFirstIniSection(path, "j", 1024, {64, 64}, section));
    EXPECT_EQ(section, "[J]\nk=" + cReplacement + "\n");
}

} // namespace
