/*
 * Checks that humanReadableTimeSpan measures the later time minus the earlier in whole seconds,
 * shown as seconds or, for longer spans, minutes.
 */
#include "worker/backup/BackupFileTools.h"

#include <gtest/gtest.h>

namespace {

TEST(HumanReadableTimeSpanTest, WholeSecondsOfTheLaterMinusTheEarlier) {
    const TDateTime t0 = EncodeDate(2024, 2, 28);
    const auto later = [&](int64_t ms) { return TDateTime{t0.ms + ms}; };
    // 999 ms is cut down to 0 s, not rounded up to 1 s.
    EXPECT_EQ(humanReadableTimeSpan(later(999), t0), "0 s");
    EXPECT_EQ(humanReadableTimeSpan(later(61500), t0), "61 s");
    EXPECT_EQ(humanReadableTimeSpan(later(301000), t0), "5 min");
    // Across midnight and days: the whole span counts.
    EXPECT_EQ(humanReadableTimeSpan(later(2 * 86400000LL + 60000), t0), "2881 min");
}

} // namespace
