/*
 * Tests how the schedule editor moves a schedule between a TScheduleItem and the editor's
 * TScheduleControls, and how the schedule list shows one as a row. entryUpdate builds an item from
 * the controls according to the chosen kind, and entryDisplay fills the controls from an item. A
 * schedule that is shown and then read back must give HasScheduleItemChanged nothing to report.
 * The row tests cover the cell texts, the type names, the next-run text and how a target folder is
 * shortened.
 */
#include "desktop/schedules/ScheduleControls.h"
#include "desktop/schedules/ScheduleRows.h"
#include "desktop/widgets/ShownDateTime.h"
#include "schedules/VMBackupSchedulesReader.h"

#include <gtest/gtest.h>

namespace {

// Makes a day set from member indexes. The tests use 1 to 7 for week buttons and up to 32 for
// month buttons; other indexes show which members no button takes.
TScheduleDays Days(std::initializer_list<int> members) {
    TScheduleDays days;
    for (int d : members)
        days[d] = true;
    return days;
}

TScheduleItem Item(TScheduleType eType) {
    TScheduleItem item;
    item.ScheduleID = "schedule7";
    item.Description = "Nightly";
    item.eType = eType;
    item.dDate = EncodeDate(2031, 6, 1);
    // The time of day is counted in milliseconds: (22 * 60 + 31) minutes * 60,000 = 81,060,000 ms,
    // which is 22:31.
    item.Time = (22 * 60 + 31) * 60'000;
    item.iQuota = 3;
    item.sTarget = "/Volumes/Backup A";
    return item;
}

// What each kind takes from the controls, and that a schedule shown and read back is the same schedule.
TEST(ScheduleControlsTest, EachKindTakesItsOwnFieldsAndReadsBackUnchanged) {
    // Every field is filled for all kinds at once, so each case shows which fields its kind takes
    // and which it resets. The padded name comes back trimmed.
    TScheduleControls controls;
    controls.sName = "  Nightly ";
    controls.dDate = EncodeDate(2030, 1, 2);
    controls.dYearDate = EncodeDate(2031, 12, 24);
    controls.iRepeatAfter = 7;
    controls.iRepeatTimes = 2;
    controls.bUnlimited = true;
    controls.weekDays = Days({1, 7});
    controls.monthDays = Days({15, 32});
    controls.iTime = 3'600'000;
    controls.iQuota = 4;
    controls.sTarget = "/Volumes/Backup A";

    // Only the date kind keeps the repeat settings; the others reset them to 0 and false. The week
    // and month kinds take their own day set, the year kind takes dYearDate instead of dDate, and
    // skNone gives stUndefined.
    const struct {
        int kind;
        TScheduleType type;
        TScheduleDays days;
        TDateTime date;
        int repeatAfter, repeatTimes;
        bool unlimited;
    } cases[] = {
        {skDate, stDate, {}, EncodeDate(2030, 1, 2), 7, 2, true},
        {skDayOfWeek, stDayOfWeek, Days({1, 7}), EncodeDate(2030, 1, 2), 0, 0, false},
        {skDayOfMonth, stDayOfMonth, Days({15, 32}), EncodeDate(2030, 1, 2), 0, 0, false},
        {skDayOfYear, stDayOfYear, {}, EncodeDate(2031, 12, 24), 0, 0, false},
        {skNone, stUndefined, {}, EncodeDate(2030, 1, 2), 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        controls.iKind = c.kind;
        // An item built from the controls gets ID -1. The third argument is the target to keep
        // when the controls hold none, as the next test shows.
        const TScheduleItem item = entryUpdate(controls, "schedule7", "");
        EXPECT_EQ(item.ScheduleID, "schedule7");
        EXPECT_EQ(item.ID, -1);
        EXPECT_EQ(item.Description, "Nightly");
        EXPECT_EQ(item.eType, c.type);
        EXPECT_EQ(item.Days, c.days);
        EXPECT_EQ(item.dDate, c.date);
        EXPECT_EQ(item.iRepeatAfter, c.repeatAfter);
        EXPECT_EQ(item.iRepeatTimes, c.repeatTimes);
        EXPECT_EQ(item.bUnlimited, c.unlimited);
        EXPECT_EQ(item.Time, 3'600'000);
        EXPECT_EQ(item.iQuota, 4);
        EXPECT_EQ(item.sTarget, "/Volumes/Backup A");

        TScheduleControls shown;
        // With true the target is offered, so the target control is filled; with false it stays
        // without a value.
        entryDisplay(item, true, shown);
        EXPECT_FALSE(
            TVMBackupSchedulesReader::HasScheduleItemChanged(item, entryUpdate(shown, "schedule7", "")));
    }
}

TEST(ScheduleControlsTest, ATargetNotOfferedIsKeptAndNumbersComeIntoTheirBoxes) {
    TScheduleItem item = Item(stDate);
    // Numbers outside their boxes are clamped: a quota of 5000 shows as cQuotaRange.iMax, and a
    // repeat of -3 shows as 0.
    item.iQuota = 5000;
    item.iRepeatAfter = -3;
    TScheduleControls shown;
    entryDisplay(item, false, shown);
    EXPECT_FALSE(shown.sTarget.has_value());
    EXPECT_EQ(shown.iQuota, cQuotaRange.iMax);
    EXPECT_EQ(shown.iRepeatAfter, 0);
    EXPECT_EQ(entryUpdate(shown, "schedule7", item.sTarget).sTarget, "/Volumes/Backup A");
    // An empty string is still a value, so it replaces the kept target instead of falling back to
    // it.
    shown.sTarget = "";
    EXPECT_EQ(entryUpdate(shown, "schedule7", item.sTarget).sTarget, "");
}

// Showing a week schedule leaves the month buttons as they were, and the reverse. Members without
// a button are dropped: 0, 32 and 39 for weeks; 0 and 33 for months, while 31 and 32 are kept.
TEST(ScheduleControlsTest, DaysOfOtherKindsAndMembersWithoutAButtonStayOut) {
    TScheduleControls shown;
    shown.monthDays = Days({3});
    TScheduleItem week = Item(stDayOfWeek);
    week.Days = Days({0, 2, 32, 39});
    entryDisplay(week, true, shown);
    EXPECT_EQ(shown.weekDays, Days({2}));
    EXPECT_EQ(shown.monthDays, Days({3}));
    TScheduleItem month = Item(stDayOfMonth);
    month.Days = Days({0, 31, 32, 33});
    entryDisplay(month, true, shown);
    EXPECT_EQ(shown.monthDays, Days({31, 32}));
    EXPECT_EQ(shown.weekDays, Days({2}));
}

TEST(ScheduleRowsTest, CellsOfARow) {
    using namespace TScheduleRows;
    const TDateTime now = EncodeDateTime({2031, 5, 31, 12, 0, 0, 0});
    const TScheduleItem year = Item(stDayOfYear);
    // The date cell of a year schedule joins the item's date with its time, here 1 June 2031 at
    // 22:31.
    const auto cells = RowCells(year, now);
    EXPECT_EQ(cells[0], "Nightly");
    EXPECT_EQ(cells[1], "Year");
    EXPECT_EQ(cells[2], ShortDateShortTime(EncodeDateTime({2031, 6, 1, 22, 31, 0, 0})));
    EXPECT_EQ(cells[3], "Backup A");

    // Once this year's day has passed there is no next run.
    EXPECT_EQ(NextRunText(year, EncodeDateTime({2031, 6, 2, 0, 0, 0, 0})), "-");
    EXPECT_EQ(ScheduleTypeToString(stDate), "Date");
    EXPECT_EQ(ScheduleTypeToString(stDayOfWeek), "Week");
    EXPECT_EQ(ScheduleTypeToString(stDayOfMonth), "Month");
    EXPECT_EQ(ScheduleTypeToString(stOnDemand), "");
    // An empty target, or a bare "/volumes/" prefix with nothing after it, reads "default". The
    // prefix is matched without regard to case and removed, "/media/me/Disk" shows its last part,
    // and a Volumes folder deeper in a path leaves the whole path as it is.
    EXPECT_EQ(TargetCellText(""), "default");
    EXPECT_EQ(TargetCellText("/volumes/ "), "default");
    EXPECT_EQ(TargetCellText("/VOLUMES/Disk 2"), "Disk 2");
    EXPECT_EQ(TargetCellText("/media/me/Disk"), "Disk");
    EXPECT_EQ(TargetCellText("/srv/a/Volumes/b"), "/srv/a/Volumes/b");
}

} // namespace
