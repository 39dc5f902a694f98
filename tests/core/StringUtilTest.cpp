/*
 * Table-driven checks of the prefix-number parser, the dequoter and the replace, remove and trim
 * helpers. Each input is streamed into its failure message so the failing row is named.
 */
#include "util/StringUtil.h"

#include <gtest/gtest.h>

namespace {

// The return codes: -1 when the exact, case-sensitive prefix is missing or only spaces follow it,
// and -2 when what follows is no number or overflows, as schedule99999999999 does.
TEST(StringUtilTest, NumberAfterPrefix) {
    const struct {
        const char* text;
        int expected;
    } cases[] = {{"schedule12", 12}, {"schedule 7 ", 7}, {"schedule", -1},   {"schedule  ", -1},
                 {"Schedule12", -1}, {"scheduleX", -2},  {"schedule1x", -2}, {"schedule99999999999", -2},
                 {"job3", -1},       {"", -1},           {" schedule1", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseNumberAfterPrefix(c.text, "schedule"), c.expected) << c.text;
}

// Only text quoted at both ends is unwrapped, with inner padding trimmed and each doubled quote
// halved. A lone quote or an unclosed one stays as it is.
TEST(StringUtilTest, DequotedValue) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {{"plain", "plain"},
                 {"\"quoted\"", "quoted"},
                 {"\" padded \"", "padded"},
                 {"\"a \"\"b\"\"\"", "a \"b\""},
                 {"\"open", "\"open"},
                 {"\"", "\""},
                 {"\"\"", ""},
                 {"in \"middle\" x", "in \"middle\" x"}};
    for (const auto& c : cases)
        EXPECT_EQ(DequotedValue(c.text), c.expected) << c.text;
}

} // namespace

namespace {

// Matches formed only after a replacement are not searched again, so the second row keeps
// "ContentsMacOS". Replacing a with aa gives six a's instead of looping, and an empty pattern
// changes nothing.
TEST(ReplaceAllTest, ReplacesEveryOccurrenceOnce) {
    const struct {
        const char* text;
        const char* from;
        const char* to;
        const char* result;
    } cases[] = {
        {"/A.app/Contents/MacOS/", "/Contents/MacOS/", "", "/A.app"},
        {"/x/Contents/Contents/MacOS/MacOS/", "/Contents/MacOS/", "", "/x/ContentsMacOS/"},
        {"aaa", "a", "aa", "aaaaaa"},
        {"abc", "", "x", "abc"},
        {"line\nbreak", "\n", "|0A", "line|0Abreak"},
    };
    for (const auto& c : cases) {
        std::string s = c.text;
        ReplaceAll(s, c.from, c.to);
        EXPECT_EQ(s, c.result) << c.text;
    }
}

} // namespace

namespace {

TEST(RemoveFirstIgnoringCaseTest, RemovesOnlyTheFirstMatchInAnyCase) {
    const struct {
        const char* text;
        const char* what;
        const char* result;
    } cases[] = {
        {"Web.VMwareVM", ".vmwarevm", "Web"},
        {"a.vmwarevm.vmwarevm", ".vmwarevm", "a.vmwarevm"},
        {"BACKUPSNAPSHOT/x.vmsn", "backupSnapshot/", "x.vmsn"},
        {"nothing here", "xyz", "nothing here"},
        {"abc", "", "abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoveFirstIgnoringCase(c.text, c.what), c.result) << c.text;
    EXPECT_EQ(TrimLeft("  \t displayName = x "), "displayName = x ");
    EXPECT_EQ(TrimLeft(""), "");
}

} // namespace
