/*
 * Checks the text helpers that TShell uses on command output. The first splits text into lines.
 * The second finds where each header title starts and cuts lines into columns, either at fixed
 * positions or with the start moved so names and numbers stay whole. The UTF-8 helpers validate
 * text, measure an unfinished tail and convert between UTF-8 and UTF-32. The column tests work
 * from real "df -P" output in two layouts, and count positions in characters.
 */
#include "shell/ShellText.h"
#include "util/StringUtil.h"
#include "util/Utf8.h"

#include <gtest/gtest.h>

namespace {

using TLines = std::vector<std::string>;
using TRow = std::vector<std::string>;

// As the cases show, a newline drops the blank and empty lines after it together with the next
// line's leading blanks. Trailing whitespace is dropped only at the end of the text, so "y " keeps
// its blank while the first line keeps its leading ones.
TEST(ShellTextTest, LineSplitter) {
    const struct {
        std::string text;
        TLines lines;
    } cases[] = {
        {"x\n  y \nz", {"x", "y ", "z"}}, {"\nabc", {"", "abc"}},
        {"a\n\n\nb\n", {"a", "b"}},       {"", {}},
        {"one line", {"one line"}},       {"  lead\n  next  \n", {"  lead", "next"}},
        {"a\n   \n\t\n", {"a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TShell::StringLinesToStringList(c.text), c.lines) << c.text;
}

// The header of "df -P" on the system the titles came from, and two lines below it.
const std::string cBsdHeader = "Filesystem    512-blocks      Used Available Capacity  Mounted on";
const std::string cAutoHomeLine =
    "map auto_home          0         0         0 100%      /System/Volumes/Data/home";
const std::string cDiskLine = "/dev/disk1s1   976490576 123456789 852033787 13%       /";

TEST(ShellTextTest, ColumnStartsOfTheHeader) {
    // Starts are counted from 1: "Filesystem" is 10 characters plus 4 blanks, so "512-blocks"
    // starts at 15. The last title is taken whole, including its blank.
    EXPECT_EQ(TShell::FindColumnStarts(cBsdHeader, "Mounted on"), (TColumnStarts{1, 15, 31, 36, 46, 56}));
    // The last title is found without regard to case.
    EXPECT_EQ(TShell::FindColumnStarts("Name  MOUNTED ON", "Mounted on"), (TColumnStarts{1, 7}));
    EXPECT_EQ(TShell::FindColumnStarts("", "Mounted on"), TColumnStarts{});
}

TEST(ShellTextTest, MixedAlignmentKeepsNamesAndNumbersWhole) {
    // These two asserts check that the sample lines really are misaligned, which the test below
    // depends on.
    ASSERT_EQ(cAutoHomeLine.find("0 "), 23u);    // the first count ends under the end of "512-blocks"
    ASSERT_EQ(cDiskLine.find("123456789"), 25u); // five characters left of "Used"
    // With true, column starts move so that "map auto_home" stays one name despite its blank, and
    // counts stay whole.
    const TColumns rows = TShell::StringListToColumns({cBsdHeader, cAutoHomeLine, cDiskLine}, true);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (TRow{"Filesystem", "512-blocks", "Used", "Available", "Capacity", "Mounted on"}));
    EXPECT_EQ(rows[1], (TRow{"map auto_home", "0", "0", "0", "100%", "/System/Volumes/Data/home"}));
    EXPECT_EQ(rows[2], (TRow{"/dev/disk1s1", "976490576", "123456789", "852033787", "13%", "/"}));
}

TEST(ShellTextTest, FixedColumnsCutAtTheHeaderPositions) {
    const TColumns rows = TShell::StringListToColumns({cBsdHeader, cDiskLine}, false);
    ASSERT_EQ(rows.size(), 2u);
    // Without moving the starts, the count that begins left of its title is cut.
    EXPECT_EQ(rows[1], (TRow{"/dev/disk1s1", "976490576 12345", "6789", "852033787", "13%", "/"}));
}

TEST(ShellTextTest, ShortAndOddLinesGiveEmptyColumnsWithoutFailing) {
    const TColumns rows = TShell::StringListToColumns(
        {cBsdHeader, "", "short", "averyveryverylongnamewithoutanyblanksatall 12"}, true);
    ASSERT_EQ(rows.size(), 4u);
    // An empty line still gives one empty string per header column.
    EXPECT_EQ(rows[1], (TRow{"", "", "", "", "", ""}));
    // Starts beyond the end of a line move left onto its last word.
    EXPECT_EQ(rows[2], (TRow{"", "", "", "", "", "short"}));
    // The long word lands in one column and "12" in the last. Neither the call nor the row size
    // fails.
    EXPECT_EQ(rows[3], (TRow{"", "", "", "averyveryverylongnamewithoutanyblanksatall", "", "12"}));
    EXPECT_EQ(TShell::StringListToColumns({}, true), TColumns{});
}

TEST(ShellTextTest, PositionsCountCharactersNotBytes) {
    // "Name" starts at 1, "Size" at 7 and "Mounted on" at 12. The line's two-byte letters would
    // shift byte positions, but not character positions.
    const std::string header = "Name  Size Mounted on";
    const std::string line = "\xC3\xA9t\xC3\xA9     4 /m\xC3\xA9"
                             "dia";
    const TColumns rows = TShell::StringListToColumns({header, line}, true);
    EXPECT_EQ(rows[1], (TRow{"\xC3\xA9t\xC3\xA9", "4",
                             "/m\xC3\xA9"
                             "dia"}));
}

TEST(ShellTextTest, GnuDfOutputIsCutIntoItsSixColumns) {
    // Output of GNU "df -P": every count is right-aligned, titles included.
    const std::string output = "Filesystem              1024-blocks     Used Available Capacity Mounted on\n"
                               "devtmpfs                   12333436        0  12333436       0% /dev\n"
                               "/dev/vda                  264212084 17012444  83324744      17% /\n"
                               "model_tools_unavailable           4        0         4       0% "
                               "/mnt/sandboxing/model_tools_env/v1/python\n";
    const std::string desktop =
        "Filesystem     1024-blocks      Used Available Capacity Mounted on\n"
        "udev               8123456         0   8123456       0% /dev\n"
        "/dev/nvme0n1p2   479151816 123456789 331234567      28% /\n"
        "/dev/sdb1       1921724676 987654321 836406700      55% /media/user/Backup Disk\n"
        "/dev/sdc1         30283008  30283008         0     100% /media/user/USB (2)\n";
    // The line splitter's output goes straight into the column cutter, as it would for real
    // command output.
    TColumns rows = TShell::StringListToColumns(TShell::StringLinesToStringList(output), true);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (TRow{"Filesystem", "1024-blocks", "Used", "Available", "Capacity", "Mounted on"}));
    EXPECT_EQ(rows[1], (TRow{"devtmpfs", "12333436", "0", "12333436", "0%", "/dev"}));
    EXPECT_EQ(rows[2], (TRow{"/dev/vda", "264212084", "17012444", "83324744", "17%", "/"}));
    EXPECT_EQ(rows[3], (TRow{"model_tools_unavailable", "4", "0", "4", "0%",
                             "/mnt/sandboxing/model_tools_env/v1/python"}));

    rows = TShell::StringListToColumns(TShell::StringLinesToStringList(desktop), true);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1], (TRow{"udev", "8123456", "0", "8123456", "0%", "/dev"}));
    EXPECT_EQ(rows[2], (TRow{"/dev/nvme0n1p2", "479151816", "123456789", "331234567", "28%", "/"}));
    // Mount points with blanks or brackets stay whole because the last column runs to the end of
    // the line.
    EXPECT_EQ(rows[3],
              (TRow{"/dev/sdb1", "1921724676", "987654321", "836406700", "55%", "/media/user/Backup Disk"}));
    EXPECT_EQ(rows[4], (TRow{"/dev/sdc1", "30283008", "30283008", "0", "100%", "/media/user/USB (2)"}));
}

TEST(ShellTextTest, Utf8Checks) {
    const struct {
        std::string bytes;
        bool valid;
        // The number of trailing bytes that form an unfinished but so-far-allowed sequence. It is
        // 0 when the bytes are invalid outright rather than cut short.
        size_t incompleteTail;
    } cases[] = {
        {"", true, 0},
        {"plain", true, 0},
        {"\xC3\xA9", true, 0},
        {"a\xC3", false, 1},
        {"a\xE2\x82", false, 2},
        {"\xF0\x9F\x98", false, 3},
        {"\xF0\x9F\x98\x80", true, 0},
        {"\xFF", false, 0},
        {"\xC0\xAF", false, 0},         // overlong "/"
        {"\xED\xA0\x80", false, 0},     // surrogate
        {"\xF4\x90\x80\x80", false, 0}, // past U+10FFFF
        {"\xA9", false, 0},             // stray continuation byte
        {"a\xE0\x80", false, 0},        // a second byte that no sequence allows
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
        EXPECT_EQ(Utf8IncompleteTailLength(c.bytes), c.incompleteTail) << c.bytes;
    }
    const std::string mixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    // Each sequence of one to four bytes decodes to a single code point, and encoding the result
    // back gives the original bytes.
    EXPECT_EQ(Utf8ToUtf32(mixed), (std::u32string{U'a', U'\u00E9', U'\u20AC', U'\U0001F600'}));
    EXPECT_EQ(Utf32ToUtf8(Utf8ToUtf32(mixed)), mixed);
}

} // namespace
