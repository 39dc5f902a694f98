#include "tests/support/TestSupport.h"

#include "log/LogWriter.h"
#include "process/ProcessSettings.h"
#include "util/Utf8.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class LogWriterTest : public ::testing::Test {
protected:
    TCoreFixtureState state;
    std::string folder = state.temp.Path() + "/logs/";
    std::string file = folder + "test.log";

    void MakeFileOfSize(const std::string& path, size_t size) {
        fs::create_directories(folder);
        WriteFileText(path, std::string(size - 1, 'x') + "\n");
    }
};

// The creation says nothing on standard output, which is a terminal or the service's journal.
TEST_F(LogWriterTest, FirstLineCreatesFolderAndFileWithHeader) {
    testing::internal::CaptureStdout();
    WriteLogLine(folder, "test.log", "hello");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const std::string text = ReadFileText(file);
    ASSERT_TRUE(text.starts_with("Creating new log...\n ")) << text;
    // " yyyy-mm-dd hh:nn:ss.zzz hello\n"
    const std::string line = text.substr(std::string("Creating new log...\n").size());
    ASSERT_EQ(line.size(), 1 + 10 + 1 + 12 + 1 + 5 + 1);
    EXPECT_EQ(line[5], '-');
    EXPECT_EQ(line[11], ' ');
    EXPECT_EQ(line[14], ':');
    EXPECT_EQ(line[20], '.');
    EXPECT_EQ(line.substr(25), "hello\n");
}

TEST_F(LogWriterTest, RolloverHappensOnlyAboveOneMebibyte) {
    MakeFileOfSize(file, 1'048'576);
    WriteLogLine(folder, "test.log", "still here");
    EXPECT_FALSE(fs::exists(file + ".1"));
    EXPECT_GT(fs::file_size(file), 1'048'576u);

    fs::remove(file);
    MakeFileOfSize(file, 1'048'577);
    WriteLogLine(folder, "test.log", "rolled");
    EXPECT_EQ(fs::file_size(file + ".1"), 1'048'577u);
    EXPECT_EQ(LogMessages(file), (std::vector<std::string>{"Rollover new log...", "rolled"}));
}

TEST_F(LogWriterTest, RolloverShiftsGenerationsAndDropsTheNinth) {
    MakeFileOfSize(file, 1'048'577);
    for (int n = 1; n <= 9; ++n)
        WriteFileText(file + "." + std::to_string(n), "generation " + std::to_string(n));
    WriteLogLine(folder, "test.log", "line");
    for (int n = 2; n <= 9; ++n)
        EXPECT_EQ(ReadFileText(file + "." + std::to_string(n)), "generation " + std::to_string(n - 1));
    EXPECT_FALSE(fs::exists(file + ".10"));
    EXPECT_EQ(fs::file_size(file + ".1"), 1'048'577u);
}

TEST_F(LogWriterTest, CurrentFileThatCannotBeMovedKeepsItsLines) {
    MakeFileOfSize(file, 1'048'577);
    // A non-empty folder in the way of ".1" makes the rename fail.
    fs::create_directories(file + ".1/blocker");
    WriteLogLine(folder, "test.log", "appended");
    EXPECT_EQ(fs::file_size(file), 1'048'577u + 25 + 9);
    const std::string text = ReadFileText(file);
    EXPECT_TRUE(text.ends_with(" appended\n"));
    EXPECT_EQ(text.find("Rollover"), std::string::npos);
}

// A line that cannot reach its file goes to standard error, and the work that logs it goes on.
TEST_F(LogWriterTest, LineThatCannotBeWrittenGoesToStandardError) {
    WriteFileText(state.temp.File("plainfile"), "x");
    fs::create_directories(folder);
    const std::string victim = state.temp.File("victim");
    WriteFileText(victim, "precious\n");
    fs::create_symlink(victim, file);
    const struct {
        std::string folder;
        std::string line;
    } cases[] = {{state.temp.File("plainfile") + "/sub/", "lost"}, {folder, "attack"}};
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_NO_THROW(WriteLogLine(c.folder, "test.log", c.line));
        EXPECT_TRUE(testing::internal::GetCapturedStderr().ends_with(" " + c.line + "\n")) << c.line;
    }
    EXPECT_FALSE(fs::exists(state.temp.File("plainfile") + "/sub"));
    EXPECT_EQ(ReadFileText(victim), "precious\n");
}

// Values in a line come from the database, from disks and from tools: none starts a line of its own, moves a
// terminal's cursor or makes the file anything but UTF-8 text.
TEST_F(LogWriterTest, ControlCharactersAndInvalidUtf8AreWrittenAsEscapes) {
    const struct {
        std::string line;
        std::string written;
    } cases[] = {
        {"machine \"a\r\n 2024-01-01 00:00:00.000 forged\" done",
         "machine \"a\\x0D\\x0A 2024-01-01 00:00:00.000 forged\" done"},
        {std::string("nul \0 tab \t del \x7F", 17), "nul \\x00 tab \\x09 del \\x7F"},
        {"\x1B[2J\x1B]0;title\x07", "\\x1B[2J\\x1B]0;title\\x07"},
        {"next line \xC2\x85 and \xC2\x9B", "next line \\u0085 and \\u009B"},
        {"bytes \xFF \xC3 \xE2\x82 \xED\xA0\x80 \xC0\xAF",
         "bytes \\xFF \\xC3 \\xE2\\x82 \\xED\\xA0\\x80 \\xC0\\xAF"},
        {"kept: Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x92\xBE \\ path",
         "kept: Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x92\xBE \\ path"},
        // Bidirectional controls show a name in another order than it is written; the separators end a line
        // for some readers.
        {"vm \xE2\x80\xAE"
         "exe.vmx \xE2\x81\xA6"
         "a\xE2\x81\xA7"
         "b\xE2\x81\xA8"
         "c\xE2\x81\xA9",
         "vm \\u202Eexe.vmx \\u2066a\\u2067b\\u2068c\\u2069"},
        {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD \xE2\x80\x8E\xE2\x80\x8F\xD8\x9C",
         "\\u202A\\u202B\\u202C\\u202D \\u200E\\u200F\\u061C"},
        {"one\xE2\x80\xA8two\xE2\x80\xA9three", "one\\u2028two\\u2029three"},
        {"kept: \xE2\x80\x94 \xE2\x80\xAF \xC2\xA0 \xE2\x80\x8A",
         "kept: \xE2\x80\x94 \xE2\x80\xAF \xC2\xA0 \xE2\x80\x8A"},
        // Invisible characters make two names that look the same differ; the tags need eight hex digits.
        {"soft\xC2\xADhyphen zero\xE2\x80\x8B\xE2\x80\x8C\xE2\x80\x8Dwidth word\xE2\x81\xA0joiner "
         "\xEF\xBB\xBF"
         "bom",
         "soft\\u00ADhyphen zero\\u200B\\u200C\\u200Dwidth word\\u2060joiner \\uFEFFbom"},
        {"tags \xF3\xA0\x80\x80\xF3\xA0\x80\x81\xF3\xA0\x81\xBF past them \xF3\xA0\x82\x80 "
         "\xE2\x80\x8E\xE2\x81\xA1",
         "tags \\U000E0000\\U000E0001\\U000E007F past them \\U000E0080 \\u200E\\u2061"},
    };
    for (const auto& c : cases)
        WriteLogLine(folder, "test.log", c.line);
    std::vector<std::string> written;
    for (const auto& c : cases)
        written.push_back(c.written);
    EXPECT_EQ(WithoutLogHeaders(LogMessages(file)), written);
}

// What shows nothing or changes how a line shows is known by its Unicode properties (default ignorable, or
// the format category), not from a list: fillers, variation selectors, invisible operators and the
// annotation marks are escaped, letters, marks and pictographs that show are kept.
TEST_F(LogWriterTest, CharactersThatShowNothingAreEscapedByTheirUnicodeProperties) {
    const struct {
        uint32_t first;
        uint32_t last;
        bool bEscaped;
    } cases[] = {
        {0x034F, 0x034F, true},  {0x115F, 0x1160, true},   {0x17B4, 0x17B4, true},    {0x180E, 0x180E, true},
        {0x2061, 0x2064, true},  {0x206A, 0x206F, true},   {0x3164, 0x3164, true},    {0xFFA0, 0xFFA0, true},
        {0xFE0F, 0xFE0F, true},  {0xE0100, 0xE0100, true}, {0x1D173, 0x1D173, true},  {0xFFF9, 0xFFFB, true},
        {0x00E9, 0x00E9, false}, {0x6F22, 0x6F22, false},  {0x1F4BE, 0x1F4BE, false}, {0x0301, 0x0301, false},
        {0x00A0, 0x00A0, false}, {0x2014, 0x2014, false},  {0x2070, 0x2070, false},
    };
    for (const auto& c : cases) {
        for (uint32_t cp = c.first; cp <= c.last; ++cp) {
            std::string character;
            AppendUtf8(character, cp);
            char escape[16];
            std::snprintf(escape, sizeof escape, cp > 0xFFFF ? "\\U%08X" : "\\u%04X", cp);
            EXPECT_EQ(Utf8Visible("a" + character + "b"), "a" + (c.bEscaped ? escape : character) + "b")
                << std::hex << cp;
        }
    }
}

// A message far longer than any real one (a value from the user's database, a tool's output) is cut, with
// a note of its length, so no single line can make a file or the folder of its generations large.
TEST_F(LogWriterTest, LongMessagesAreCutAndTheFolderStaysBounded) {
    const std::string huge(3 * 1024 * 1024, 'v');
    for (int n = 0; n < 12; ++n)
        WriteLogLine(folder, "test.log", huge);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        ++files;
        EXPECT_LE(entry.file_size(), static_cast<uintmax_t>(cLogRolloverSize)) << entry.path();
    }
    EXPECT_EQ(files, 1u);
    const std::vector<std::string> written = WithoutLogHeaders(LogMessages(file));
    ASSERT_EQ(written.size(), 12u);
    EXPECT_EQ(written[0].size(), cMaxLogMessageBytes);
    EXPECT_TRUE(written[0].ends_with("v [cut, the message has 3145728 bytes]")) << written[0].substr(4000);

    // Cut where a character or an escape would not fit whole, the rest stays valid text of at most the
    // bound; a message of exactly the bound is kept whole.
    const struct {
        std::string message;
        std::string ending;
    } cases[] = {
        {std::string(cMaxLogMessageBytes, 'x'), "xxx"},
        {std::string(cMaxLogMessageBytes - 1, 'x') + "\xC3\xA9", " bytes]"},
        {std::string(5000, '\x01'), " [cut, the message has 5000 bytes]"},
        {"A" + std::string(3000, '\xE2') + "\xE2\x82\xAC", " [cut, the message has 3004 bytes]"},
    };
    for (const auto& c : cases) {
        const std::string text = LogMessageText(c.message);
        EXPECT_LE(text.size(), cMaxLogMessageBytes);
        EXPECT_TRUE(IsValidUtf8(text));
        EXPECT_TRUE(text.ends_with(c.ending)) << text.substr(text.size() - 60);
    }
    EXPECT_EQ(LogMessageText(cases[0].message), cases[0].message);
}

// A pipe at a fixed log name (anyone can plant one in /tmp) must not hang the program that logs: the line
// goes to standard error as for an unwritable file, and the pipe gets nothing.
TEST_F(LogWriterTest, PlantedPipeNeitherBlocksNorTakesTheLine) {
    fs::create_directories(folder);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    const auto lost = [&] {
        testing::internal::CaptureStderr();
        WriteLogLine(folder, "test.log", "attack");
        return testing::internal::GetCapturedStderr().ends_with(" attack\n");
    };
    EXPECT_TRUE(lost());
    // With a reader at the other end, the open itself would succeed.
    const int reader = ::open(file.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(lost());
    char byte;
    EXPECT_EQ(::read(reader, &byte, 1), 0);
    ::close(reader);
}

TEST_F(LogWriterTest, SysLogFollowsTheDebugFlag) {
    WriteSysLogLine("normal");
    bDebugLogging = true;
    WriteSysLogLine("debugging");
    EXPECT_EQ(LogMessages(sSystemLogPath + sSystemLogFileName).back(), "normal");
    EXPECT_EQ(LogMessages(sUserAppLogPath + "Debugging.log").back(), "debugging");
}

} // namespace
