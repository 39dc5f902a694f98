/*
 * Tests the TiniReader key-value reader. ParseKeyValueText and LoadKeyValueFile turn text into
 * TKeyValueLines, and ReadString, ReadBoolean and ReadInteger look values up by key without regard
 * to case. Table cases fix the reading rules: the first line of a key wins, blanks around the
 * equal sign are trimmed, quotes come off by set rules, and unreadable numbers give zero. Further
 * tests cover the scans for the highest numbered list or adapter entry, quoting round trips, files
 * that must not be read, and the peak memory a child process uses to load a file of short lines.
 */
#include "tests/support/ChildPeak.h"
#include "tests/support/TestSupport.h"

#include "vmware/KeyValueReader.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace TiniReader;

// One lookup case: the file text, the key asked for, and the string ReadString must return.
struct TLookupCase {
    const char* text;
    const char* key;
    const char* expected;
};

TEST(KeyValueReaderTest, LookupFollowsTheReadingRules) {
    // A quoted value ends at the next single quote, so text after it is dropped, and a doubled
    // quote inside stands for one quote. A value that does not start with a quote, or whose quote
    // never closes, is kept as written. The split is at the first equal sign. A missing key and a
    // line with no equal sign both give an empty string.
    const TLookupCase cases[] = {
        {"DISPLAYNAME = \"My Machine\"\n", "displayName", "My Machine"},
        {"displayName=\"x\"\n", "DisplayName", "x"},
        {"  memsize   =    512  \n", "memsize", "512"},
        {"\tmemsize\t=\t512\r\n", "memsize", "512"},
        {"key = \"first\"\nKEY = \"second\"\n", "key", "first"},
        {"other = 1\n", "key", ""},
        {"a = b = c\n", "a", "b = c"},
        {"key = \"quoted\" trailing\n", "key", "quoted"},
        {"key = \"in \"middle\"\n", "key", "in "},
        {"key = \"no closing\n", "key", "\"no closing"},
        {"key = plain \"text\"\n", "key", "plain \"text\""},
        {"key = \"doubled \"\"inner\"\" quotes\"\n", "key", "doubled \"inner\" quotes"},
        {"key = \"\"\n", "key", ""},
        {"# key = commented\nkey = real\n", "key", "real"},
        {"\xEF\xBB\xBFkey = \"after mark\"\n", "key", "after mark"},
        {"no equal sign\nkey = v\n", "no equal sign", ""},
    };
    for (const TLookupCase& c : cases)
        EXPECT_EQ(ReadString(ParseKeyValueText(c.text), c.key), c.expected) << c.text;
}

TEST(KeyValueReaderTest, CommentLinesAreOrdinaryLinesForLookups) {
    // Lines starting with # are not skipped. In the table above, "# key = commented" misses only
    // because its key is "# key", not "key".
    EXPECT_EQ(ReadString(ParseKeyValueText("#note = x\n"), "#note"), "x");
}

TEST(KeyValueReaderTest, BooleansAreTrueOnlyForTrueAndYes) {
    // Blanks and one pair of quotes are taken off first, blanks inside the quotes too. After that,
    // only true or yes in any case count. Numbers, "on" and a quote that is never closed give
    // false.
    const std::pair<const char*, bool> cases[] = {
        {"TRUE", true},     {"Yes", true},     {"  yes  ", true}, {"\" yes \"", true},
        {"\"true\"", true}, {"1", false},      {"on", false},     {"false", false},
        {"", false},        {"truely", false}, {"\"yes", false},  {"y", false},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(ReadBoolean(ParseKeyValueText(std::string("flag = ") + value + "\n"), "flag"), expected)
            << value;
}

TEST(KeyValueReaderTest, BooleanDefaultAppliesOnlyToAnEmptyValue) {
    // A key that is missing is treated like an empty value, so the default is returned.
    EXPECT_TRUE(ReadBoolean(ParseKeyValueText(""), "flag", true));
    EXPECT_TRUE(ReadBoolean(ParseKeyValueText("flag = \"\"\n"), "flag", true));
    // Any non-empty value overrides the default, even when it reads as false.
    EXPECT_FALSE(ReadBoolean(ParseKeyValueText("flag = \"no\"\n"), "flag", true));
    EXPECT_FALSE(ReadBoolean(ParseKeyValueText(""), "flag", false));
}

TEST(KeyValueReaderTest, UnreadableWholeNumbersGiveZero) {
    // Only decimal whole numbers that fit a 32-bit int are read, with an optional sign and quotes.
    // Hex, fractions, trailing letters and values one past either end of the range all give 0.
    const std::pair<const char*, int> cases[] = {
        {"\"4096\"", 4096},
        {" -12 ", -12},
        {"+7", 7},
        {"abc", 0},
        {"", 0},
        {"12abc", 0},
        {"1.5", 0},
        {"0x10", 0},
        {"2147483647", 2147483647},
        {"2147483648", 0},
        {"-2147483649", 0},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(ReadInteger(ParseKeyValueText(std::string("n = ") + value + "\n"), "n"), expected) << value;
}

TEST(KeyValueReaderTest, NormalisingTrimsOnlyLinesWithAnEqualSign) {
    // Blanks go only on lines that hold an equal sign. "  plain line  " keeps its blanks, and
    // lines with an empty side come back unchanged.
    std::vector<std::string> lines{"  a  =  b  ", "  plain line  ", "x=", "=y"};
    RemoveSpacesAroundEqualSign(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"a=b", "  plain line  ", "x=", "=y"}));
}

// One scan case: the text, the prefix to look for, and the highest number expected, where -1 means
// none was found.
struct TScanCase {
    const char* text;
    const char* id;
    int expected;
};

TEST(KeyValueReaderTest, IdListScanFindsTheHighestNumber) {
    // A key counts only when the prefix, case aside, starts the key and is followed by digits and
    // then a dot. "vmlist.x", "snapshot.mru0.uid", "vmlistabc", "vmlist4" with no dot and a line
    // starting with # are all passed over. A number too large to read is skipped, and the scan
    // goes on to later lines.
    const TScanCase cases[] = {
        {"", "vmlist", -1},
        {"vmlist1.config = a\nvmlist12.UUID = b\nvmlist.x = c\n", "vmlist", 12},
        {"VMLIST3.config = a\n", "vmlist", 3},
        {"snapshot.lastUID = 5\nsnapshot.mru0.uid = 9\nsnapshot3.uid = 1\n", "snapshot", 3},
        {"snapshot.lastUID = 5\n", "snapshot", -1},
        {"#vmlist9.config = a\nvmlist2.config = b\n", "vmlist", 2},
        {"vmlistabc.config = a\nvmlist1.config = b\n", "vmlist", 1},
        {"vmlist4 = a\n", "vmlist", -1},
        {"vmlist99999999999.config = a\nvmlist1.config = b\n", "vmlist", 1},
        {"scsi0:1.fileName = a\nscsi0:3.present = b\nscsi1:7.present = c\n", "scsi0:", 3},
    };
    for (const TScanCase& c : cases)
        EXPECT_EQ(FindLastIDListNumber(c.id, ParseKeyValueText(c.text)), c.expected) << c.text;
}

TEST(KeyValueReaderTest, IdListScanPassesOverNumbersAboveTheLimit) {
    const TKeyValueLines lines = ParseKeyValueText("vmlist2.config = a\nvmlist2000000000.config = b\n");
    // The third argument is an upper bound, and numbers above it are ignored. Without it,
    // 2,000,000,000 is accepted.
    EXPECT_EQ(FindLastIDListNumber("vmlist", lines, 9999), 2);
    EXPECT_EQ(FindLastIDListNumber("vmlist", lines), 2000000000);
}

TEST(KeyValueReaderTest, AdapterScanNeedsAColon) {
    // For adapters the digits must be followed by a colon. "scsi1.present" is not counted, so the
    // first case with scsi0:0 gives 0. A prefix that matches no key gives -1.
    const TScanCase cases[] = {
        {"scsi0:1.fileName = a\n", "scsi", 0},
        {"scsi1.present = TRUE\nscsi0:0.present = TRUE\n", "scsi", 0},
        {"sata0:1.present = TRUE\nsata2:0.present = TRUE\n", "sata", 2},
        {"ide1:0.present = TRUE\n", "ide", 1},
        {"nvme0:0.present = TRUE\n", "scsi", -1},
    };
    for (const TScanCase& c : cases)
        EXPECT_EQ(FindLastAdapterNumber(c.id, ParseKeyValueText(c.text)), c.expected) << c.text;
}

TEST(KeyValueReaderTest, QuoteRoundTripsThroughDeQuote) {
    // The values include an empty string, a lone quote and inner quotes, so doubled quotes must
    // come back as single ones.
    for (const std::string value : {"", "plain", "with \"quotes\"", "\"", "a b"})
        EXPECT_EQ(DeQuote(Quote(value)), value);
}

TEST(KeyValueReaderTest, FileThatCannotBeReadGivesNothing) {
    TTempDir temp;
    TKeyValueLines lines = ParseKeyValueText("stale = 1\n");
    // A failed load also clears lines that held an earlier result.
    EXPECT_FALSE(LoadKeyValueFile(temp.File("missing"), lines));
    EXPECT_TRUE(lines.Empty());
    EXPECT_FALSE(LoadKeyValueFile(temp.Path(), lines));
    // A folder, a device that never ends, a pipe and a file one byte over cMaxKeyValueFileBytes
    // must all fail rather than be read.
    EXPECT_FALSE(LoadKeyValueFile("/dev/zero", lines));
    // A pipe must neither block the reader nor be read.
    ASSERT_EQ(::mkfifo(temp.File("pipe").c_str(), 0600), 0);
    EXPECT_FALSE(LoadKeyValueFile(temp.File("pipe"), lines));
    WriteFileText(temp.File("big"), std::string(cMaxKeyValueFileBytes + 1, 'x'));
    EXPECT_FALSE(LoadKeyValueFile(temp.File("big"), lines));
    WriteFileText(temp.File("ok"), "a = 1\n");
    ASSERT_TRUE(LoadKeyValueFile(temp.File("ok"), lines));
    // Lookup ignores case, so "A" finds the key written as "a".
    EXPECT_EQ(ReadInteger(lines, "A"), 1);
}

// A file at its size limit made of the shortest lines (empty ones, one key again and again, or a new key
// on each line) costs its reader at most four times its bytes beyond a small file, and the first line of
// a key still wins. Each line used to be held as a string of its own, some forty times an empty line.
TEST(KeyValueReaderTest, AFileOfShortLinesCostsAFewTimesItsBytes) {
    TTempDir temp;
    const std::string head = "displayName = \"first\"\n", tail = "displayName = \"last\"\n";
    // Builds a file at its size limit: head first, then lines for as long as the total with tail
    // still fits cMaxKeyValueFileBytes, then tail. Both head and tail set displayName, so the
    // first one must win.
    const auto filled = [&](const std::function<std::string(size_t)>& line) {
        std::string text = head;
        for (size_t i = 0; text.size() + line(i).size() + tail.size() <= cMaxKeyValueFileBytes; ++i)
            text += line(i);
        return text + tail;
    };
    const struct {
        const char* label;
        std::string text;
    } cases[] = {
        {"empty lines", filled([](size_t) { return std::string("\n"); })},
        {"one key again", filled([](size_t) { return std::string("a=\n"); })},
        {"a new key each line", filled([](size_t i) { return std::to_string(i) + "=\n"; })},
    };
    WriteFileText(temp.File("small.vmx"), head);
    // The baseline is the peak of a child that loads a one-line file, so the cost of the process
    // itself drops out of the comparison.
    const long baseline = PeakKibOfChildDoing([&] {
        TKeyValueLines lines;
        LoadKeyValueFile(temp.File("small.vmx"), lines);
    });
    ASSERT_GT(baseline, 0);
    for (const auto& c : cases) {
        WriteFileText(temp.File("dense.vmx"), c.text);
        const long dense = PeakKibOfChildDoing([&] {
            TKeyValueLines lines;
            // The child leaves with _exit(1) when the load fails or the first displayName does not
            // win.
            if (!LoadKeyValueFile(temp.File("dense.vmx"), lines) ||
                ReadString(lines, "DISPLAYNAME") != "first")
                ::_exit(1);
        });
        ASSERT_GT(dense, 0) << c.label;
        // The growth allowed is four times the file size in KiB. For example, a text of 1,048,576
        // bytes may raise the peak by at most 4,096 KiB above the baseline.
        EXPECT_LE(dense - baseline, static_cast<long>(4 * c.text.size() / 1024)) << c.label;
    }
}

} // namespace
