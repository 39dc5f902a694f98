/*
 * Pins the exact text three formatting helpers return for file sizes, durations and job type
 * codes; each table is walked in a loop with its input streamed into the failure message, so a
 * failing case names itself.
 */
#include "util/Formatting.h"
#include "types/JobTypeText.h"

#include <gtest/gtest.h>

namespace {

// Units step by 1024 and the count is cut down, never rounded up: 1023 bytes read "0 kB", 1024
// read "1 kB", and 1,048,575 read "1023 kB".
TEST(FormattingTest, HumanReadableFileSize) {
    const struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 kB"},
        {1023, "0 kB"},
        {1024, "1 kB"},
        {1'048'575, "1023 kB"},
        {1'048'576, "1 MB"},
        {1'048'576ull * 5 + 614'400, "5.6 MB"},
        {1'048'576ull * 5 + 512'000, "5 MB"},
        {1'048'576ull * 1023 + 1'048'575, "1023.10 MB"},
        {1'073'741'824ull * 3 + 209'715'200, "3.2 GB"},
        {1'073'741'824ull * 3 + 104'857'600, "3 GB"},
        {1'099'511'627'776ull, "1 TB"},
        {1'099'511'627'776ull * 2048 + 1'073'741'824ull * 300, "2048.3 TB"},
        {UINT64_MAX, "16777215.10 TB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(humanReadableFileSize(c.bytes), c.text) << c.bytes;
}

// Up to 300 s the text stays in seconds; past that, minutes are cut down, so 301 and 359 both read
// "5 min" and 360 reads "6 min".
TEST(FormattingTest, DurationSecondsToString) {
    const struct {
        int seconds;
        const char* text;
    } cases[] = {{0, "0 s"},     {59, "59 s"},   {300, "300 s"}, {301, "5 min"},
                 {359, "5 min"}, {360, "6 min"}, {-5, "-5 s"}};
    for (const auto& c : cases)
        EXPECT_EQ(DurationSecondsToString(c.seconds), c.text) << c.seconds;
}

TEST(FormattingTest, JobTypeToString) {
    // Codes 1 and 2 share "Backup", and 3 and 5 share "Restore"; 0, 8 and -1 give empty text.
    const char* expected[] = {"", "Backup", "Backup", "Restore", "Delete", "Restore", "Zip", "Unzip", ""};
    for (int t = 0; t <= 8; ++t)
        EXPECT_EQ(JobTypeToString(t), expected[t]) << t;
    EXPECT_EQ(JobTypeToString(-1), "");
}

} // namespace
