/*
 * Tests the schedules reader and how the schedules file and the Schedules table stay in step.
 * ReadSchedules creates the three default schedules and their rows, and a hand-written file is
 * parsed key by key with fallbacks for bad values. Adding, updating and removing a schedule
 * changes the file, the rows and the ID counter together. Each TEST_F gets its own
 * TDatabaseFixtureState, and helpers read or write the file and query one column or the row count.
 * Most tests call ReadSchedules first, so schedule1 to schedule3 and a counter at 3 exist before
 * the step under test.
 */
#include "tests/support/DatabaseSupport.h"

#include "db/AppDBSchedules.h"
#include "db/AppDBSystem.h"
#include "jobs/VMBackupJobsReader.h"
#include "log/LogWriter.h"
#include "process/ProcessSettings.h"
#include "schedules/VMBackupSchedulesReader.h"
#include "util/BooleanText.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace TVMBackupSchedulesReader;

// Prefix put in front of the hand-written file in ReadingFollowsTheKeyTable, and expected at the
// start of the file after addtoSchedulesList rewrites it.
const std::string cBom = "\xEF\xBB\xBF";

class SchedulesTest : public ::testing::Test {
protected:
    // Built anew for each test, so every test starts without a file, without rows and with an
    // empty log.
    TDatabaseFixtureState db;

    std::string FileText() const { return ReadFileText(SchedulesFilePath()); }
    void WriteSchedules(const std::string& sText) const { WriteFileText(SchedulesFilePath(), sText); }
    // Puts the column name in double quotes and the ID in as a number, and returns the value as
    // text; for example, Row(2, "Quota") gives "6" for the End of the month default.
    std::string Row(int ID, const char* sColumn) const {
        return db.QueryText(std::string("SELECT \"") + sColumn +
                            "\" FROM \"Schedules\" WHERE \"ID\" = " + std::to_string(ID));
    }
    long long RowCount() const { return db.QueryInt("SELECT count(*) FROM \"Schedules\""); }
};

// Fills every timing field with a value that differs from the defaults; Days "1,3" and a date of
// 2024-05-06 at 21:15:00 become Scheduled "2024-05-06T21:15:00.000" in the row.
TScheduleItem SampleItem() {
    TScheduleItem item;
    item.Description = "Twice a week";
    item.eType = stDayOfWeek;
    item.dDate = EncodeDate(2024, 5, 6);
    item.Time = *TextToTimeOfDay("21:15:00");
    item.iRepeatAfter = 3;
    item.iRepeatTimes = 2;
    item.iQuota = 5;
    item.bUnlimited = true;
    item.Days = StringToDays("1,3");
    item.sTarget = "/Volumes/Backup Disk";
    return item;
}

// Both parsers need the exact lowercase prefix. A missing prefix, wrong case or no number gives
// -1, and text that is not a number gives -2. "schedule 3" gives 3, so blanks before the number
// are passed over, and "jobs" gives -2 because "s" is taken as the number part.
TEST(ScheduleIdentifiersTest, ParseTable) {
    const struct {
        const char* text;
        int schedule, job;
    } cases[] = {
        {"schedule12", 12, -1}, {"schedule", -1, -1}, {"Schedule12", -1, -1}, {"scheduleA", -2, -1},
        {"schedule 3", 3, -1},  {"job7", -1, 7},      {"job", -1, -1},        {"Job7", -1, -1},
        {"jobA", -1, -2},       {"", -1, -1},         {"jobs", -1, -2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseIDFromScheduleID(c.text), c.schedule) << c.text;
        EXPECT_EQ(TVMBackupJobsReader::ParseIDFromJobID(c.text), c.job) << c.text;
    }
}

TEST_F(SchedulesTest, DefaultSchedulesAreWrittenOnceWithTheirRows) {
    // The date is taken before and after the call, and the one the file holds is used as today, so
    // a read across midnight still matches.
    const std::string before = DateToISO(Now());
    const TVMBackupSchedulesList list = ReadSchedules();
    const std::string after = DateToISO(Now());
    ASSERT_TRUE(list.FileExists);
    EXPECT_EQ(list.Config, SchedulesFilePath());
    EXPECT_EQ(list.Encoding, "");

    const std::string text = FileText();
    const std::string today = text.find("Date=" + before) != std::string::npos ? before : after;
    const std::string section = "RepeatAfter=0\nRepeatTimes=0\n";
    // The list section comes first, then one section per schedule, each followed by a blank line.
    // A file made by the defaults has no cBom prefix, unlike the rewrite checked in
    // CreateSaveAndRemoveKeepFileAndRowsInStep.
    EXPECT_EQ(text, "[schedules]\nschedule1=Weekly backup\nschedule2=End of the month\n"
                    "schedule3=End of the Year\n\n"
                    "[schedule1]\nUnlimited=true\nType=DayOfWeek\nDays=7\nTime=23:31:00\nDate=" +
                        today + "\n" + section + "Quota=4\nTarget=\n\n" +
                        "[schedule2]\nUnlimited=true\nType=DayOfMonth\nDays=32\nTime=14:29:00\nDate=" +
                        today + "\n" + section + "Quota=6\nTarget=\n\n" +
                        "[schedule3]\nUnlimited=true\nType=DayOfYear\nDays=\nTime=22:31:00\nDate=" + today +
                        "\n" + section + "Quota=2\nTarget=\n\n");

    ASSERT_EQ(list.Schedule.size(), 3u);
    const TScheduleItem& weekly = list.Schedule[0];
    EXPECT_EQ(weekly.ScheduleID, "schedule1");
    EXPECT_EQ(weekly.ID, 1);
    EXPECT_EQ(weekly.Description, "Weekly backup");
    EXPECT_EQ(weekly.eType, stDayOfWeek);
    EXPECT_EQ(DaysToString(weekly.Days), "7");
    EXPECT_EQ(TimeOfDayToText(weekly.Time), "23:31:00");
    EXPECT_EQ(DateToISO(weekly.dDate), today);
    EXPECT_TRUE(weekly.bUnlimited);
    EXPECT_EQ(weekly.iQuota, 4);
    EXPECT_EQ(list.Schedule[1].eType, stDayOfMonth);
    EXPECT_EQ(DaysToString(list.Schedule[1].Days), "32");
    EXPECT_EQ(list.Schedule[2].eType, stDayOfYear);

    // Each row says what the file says, so that the worker keeps as many copies as the editor shows.
    EXPECT_EQ(RowCount(), 3);
    for (const TScheduleItem& item : list.Schedule) {
        SCOPED_TRACE(item.Description);
        const TScheduleRecord row = TAppDB::FindScheduleByID(item.ID);
        EXPECT_EQ(row.Description, item.Description);
        EXPECT_EQ(row.ScheduleType, item.eType);
        // Scheduled joins the date part of dDate with Time, so schedule1 gives today at 23:31:00.
        EXPECT_EQ(row.Scheduled, DateTimeToISO(TDateTime{DateOf(item.dDate).ms + item.Time}));
        EXPECT_EQ(row.RepeatAfter, 0);
        EXPECT_EQ(row.RepeatTimes, 0);
        EXPECT_EQ(row.Quota, item.iQuota);
        EXPECT_TRUE(row.Unlimited);
        EXPECT_EQ(row.Days, item.Days);
        EXPECT_EQ(row.TargetVolume, "");
        EXPECT_FALSE(row.Deleted);
    }
    EXPECT_EQ(Row(2, "Quota"), "6");
    // The counter ends at the highest default number, so the next schedule added becomes
    // schedule4.
    EXPECT_EQ(TAppDB::readLastScheduleID(), 3);

    // A file that exists is never replaced by the defaults, even when it holds no schedules.
    WriteSchedules("[schedules]\n");
    const TVMBackupSchedulesList empty = ReadSchedules();
    EXPECT_TRUE(empty.FileExists);
    EXPECT_TRUE(empty.Schedule.empty());
    EXPECT_EQ(FileText(), "[schedules]\n");
    // The rows of the earlier defaults stay, although the file now lists no schedule.
    EXPECT_EQ(RowCount(), 3);
}

// Under the worker's program name, ReadSchedules writes no file and adds no row, and it reports
// FileExists false with an empty list.
TEST_F(SchedulesTest, TheWorkerNeverCreatesTheDefaults) {
    sProgName = "tolvaneWorker";
    const TVMBackupSchedulesList list = ReadSchedules();
    EXPECT_FALSE(list.FileExists);
    EXPECT_TRUE(list.Schedule.empty());
    EXPECT_FALSE(FileExists(SchedulesFilePath()));
    EXPECT_EQ(RowCount(), 0);
}

TEST_F(SchedulesTest, DefaultsThatCannotBeWrittenRaise) {
    // A directory at the file's path makes writing the defaults fail, and the failure comes out as
    // EInOutError rather than as an empty list.
    std::filesystem::create_directory(SchedulesFilePath());
    EXPECT_THROW(ReadSchedules(), EInOutError);
}

TEST_F(SchedulesTest, ReadingFollowsTheKeyTable) {
    // Section and key names match in any case and values are trimmed. A quoted value loses its
    // outer quotes, and doubled quotes inside it become one. List entries still need the exact
    // lowercase prefix, so Schedule5 and other are dropped.
    WriteSchedules(cBom + "; made by hand\n"
                          "[Schedules]\n"
                          "schedule4 = \"Quoted \"\"name\"\"\" \n"
                          "Schedule5=Wrong case\n"
                          "other=not a schedule\n"
                          "schedule6=No section\n"
                          "schedule7=Damaged\n"
                          "schedule4=Second entry\n"
                          "\n"
                          "[SCHEDULE4]\n"
                          "type= dayOfMonth \n"
                          "days= 1, 15 ,32 \n"
                          "time=06:05:04\n"
                          "date=2024-02-29\n"
                          "repeatafter=2\nrepeattimes=3\nquota=9\nunlimited= YES \ntarget= /Volumes/T \n"
                          "[schedule7]\n"
                          "Type=Weekly\nDays=1,x,3\nTime=7pm\nDate=29.02.2024\nRepeatAfter=two\n"
                          "Quota=4.5\nUnlimited=1\n");
    // The mark is taken after writing, so only log lines from this read are compared.
    const size_t logStart = db.DbLog().size();
    // The list keeps file order and keeps both schedule4 entries, which gives four items:
    // schedule4, schedule6, schedule7 and the second schedule4.
    const TScheduleList list = ReadSchedules().Schedule;
    ASSERT_EQ(list.size(), 4u);

    const TScheduleItem& first = list[0];
    EXPECT_EQ(first.ScheduleID, "schedule4");
    EXPECT_EQ(first.Description, "Quoted \"name\"");
    EXPECT_EQ(first.eType, stDayOfMonth);
    // Blanks around each day number are dropped.
    EXPECT_EQ(DaysToString(first.Days), "1,15,32");
    EXPECT_EQ(TimeOfDayToText(first.Time), "06:05:04");
    EXPECT_EQ(DateToISO(first.dDate), "2024-02-29");
    EXPECT_EQ(first.iRepeatAfter, 2);
    EXPECT_EQ(first.iRepeatTimes, 3);
    EXPECT_EQ(first.iQuota, 9);
    // " YES " counts as true after trimming, whatever its case.
    EXPECT_TRUE(first.bUnlimited);
    EXPECT_EQ(first.sTarget, "/Volumes/T");

    // schedule6 has no section, so every field takes its default. Its ID still comes from the
    // number in its identifier.
    const TScheduleItem& bare = list[1];
    EXPECT_EQ(bare.ID, 6);
    EXPECT_EQ(bare.eType, stDate);
    EXPECT_EQ(bare.Time, 0);
    EXPECT_EQ(DateToISO(bare.dDate), "2000-01-01");
    EXPECT_FALSE(bare.bUnlimited);
    EXPECT_TRUE(bare.Days.none());

    // Unreadable values fall back to their defaults, each with a log line; the schedule stays.
    const TScheduleItem& damaged = list[2];
    // Weekly is not a type name, so the type falls back to stDate without a log line.
    EXPECT_EQ(damaged.eType, stDate);
    EXPECT_EQ(DaysToString(damaged.Days), "1,3");
    EXPECT_EQ(damaged.Time, 0);
    EXPECT_EQ(DateToISO(damaged.dDate), "2000-01-01");
    EXPECT_EQ(damaged.iRepeatAfter, 0);
    EXPECT_EQ(damaged.iQuota, 0);
    EXPECT_FALSE(damaged.bUnlimited);
    // There is one line for each unreadable day, Time, Date, RepeatAfter and Quota, in key order.
    // An unknown Type and Unlimited=1 give none; Unlimited=1 simply reads as false.
    EXPECT_EQ(db.DbLogSince(logStart),
              (std::vector<std::string>{
                  "Unreadable day \"x\" in the day set \"1,x,3\" passed over.",
                  "Unreadable Time \"7pm\" of schedule7 in schedules.ini, the default is used.",
                  "Unreadable Date \"29.02.2024\" of schedule7 in schedules.ini, the default is used.",
                  "Unreadable RepeatAfter \"two\" of schedule7 in schedules.ini, the default is used.",
                  "Unreadable Quota \"4.5\" of schedule7 in schedules.ini, the default is used."}));

    // A repeated identifier: the lookups return the later item.
    EXPECT_EQ(list[3].Description, "Second entry");
    // Both lookups compare identifiers exactly, so the later of two equal entries wins and a
    // different case finds nothing. A miss gives ID -1.
    EXPECT_EQ(findScheduleListItemByID(list, "schedule4").Description, "Second entry");
    EXPECT_EQ(ScheduleItemForScheduleID(list, "schedule4").Description, "Second entry");
    EXPECT_EQ(findScheduleListItemByID(list, "Schedule4").ID, -1);
    EXPECT_EQ(findScheduleListItemByID(list, "schedule5").ID, -1);
}

// The two lookups differ on an empty identifier. findScheduleListItemByID gives the empty item
// with ID -1, while ScheduleItemForScheduleID returns the unnamed item with ID 8.
TEST_F(SchedulesTest, LookupsOfAnEmptyIdentifier) {
    TScheduleItem unnamed;
    unnamed.ID = 8;
    const TScheduleList list = {unnamed};
    const TDateTime now = *ISOToDateTime("2024-03-01T14:05:09.250");
    // GetEmptyScheduleItem splits now into the date 2024-03-01 and its time of day.
    const TScheduleItem empty = GetEmptyScheduleItem(now);
    EXPECT_EQ(empty.ID, -1);
    EXPECT_EQ(empty.eType, stDate);
    EXPECT_EQ(DateToISO(empty.dDate), "2024-03-01");
    EXPECT_EQ(empty.Time, TimeOf(now));
    EXPECT_EQ(findScheduleListItemByID(list, "").ID, -1);
    EXPECT_EQ(ScheduleItemForScheduleID(list, "").ID, 8);
}

// A new schedule takes the next number, 4 after the defaults. It gets a list entry and a section
// that holds only Unlimited=false, and the counter and a row of type 0 follow.
TEST_F(SchedulesTest, CreateSaveAndRemoveKeepFileAndRowsInStep) {
    ReadSchedules();
    const std::string id = addtoSchedulesList("Nightly");
    EXPECT_EQ(id, "schedule4");
    EXPECT_NE(FileText().find("schedule4=Nightly\n\n"), std::string::npos);
    EXPECT_TRUE(EndsWith(FileText(), "[schedule4]\nUnlimited=false\n\n"));
    // The rewrite starts with cBom, although the defaults file did not.
    EXPECT_TRUE(StartsWith(FileText(), cBom + "[schedules]\n"));
    EXPECT_EQ(TAppDB::readLastScheduleID(), 4);
    EXPECT_EQ(Row(4, "Type"), "0");

    // The same description (compared trimmed) gives the same schedule and changes nothing.
    const std::string unchanged = FileText();
    // Descriptions match after trimming, and a default is found by its description too, so neither
    // call writes the file or adds a row.
    EXPECT_EQ(addtoSchedulesList("  Nightly "), "schedule4");
    EXPECT_EQ(addtoSchedulesList("Weekly backup"), "schedule1");
    EXPECT_EQ(FileText(), unchanged);
    EXPECT_EQ(RowCount(), 4);

    TScheduleItem item = SampleItem();
    // The section is rewritten in a fixed key order, and the list entry takes the new description.
    // The row takes the same values.
    updateSchedule(id, item);
    EXPECT_TRUE(EndsWith(FileText(), "[schedule4]\nUnlimited=true\nType=DayOfWeek\nDays=1,3\nTime=21:15:00\n"
                                     "Date=2024-05-06\nRepeatAfter=3\nRepeatTimes=2\nQuota=5\n"
                                     "Target=/Volumes/Backup Disk\n\n"));
    EXPECT_NE(FileText().find("schedule4=Twice a week\n"), std::string::npos);
    const TScheduleItem back = findScheduleListItemByID(ReadSchedules().Schedule, id);
    // The item read back equals the saved one under HasScheduleItemChanged, so every field
    // survives the text form.
    EXPECT_FALSE(HasScheduleItemChanged(item, back));
    EXPECT_EQ(back.ID, 4);

    const TScheduleRecord rec = TAppDB::FindScheduleByID(4);
    EXPECT_EQ(rec.ID, 4);
    EXPECT_EQ(rec.Description, "Twice a week");
    EXPECT_EQ(rec.ScheduleType, stDayOfWeek);
    EXPECT_EQ(rec.Scheduled, "2024-05-06T21:15:00.000");
    EXPECT_EQ(rec.RepeatAfter, 3);
    EXPECT_EQ(rec.RepeatTimes, 2);
    EXPECT_EQ(rec.Quota, 5);
    EXPECT_TRUE(rec.Unlimited);
    EXPECT_EQ(DaysToString(rec.Days), "1,3");
    EXPECT_EQ(rec.TargetVolume, "/Volumes/Backup Disk");
    EXPECT_FALSE(rec.Deleted);

    // Identifiers that the file does not hold change nothing.
    const std::string saved = FileText();
    // Identifiers that are unknown or empty leave the file as it was.
    updateSchedule("schedule9", item);
    removefromSchedulesList("schedule9");
    removefromSchedulesList("");
    EXPECT_EQ(FileText(), saved);

    // The identifier is trimmed before the lookup. Removal drops both the list entry and the
    // section, while the row stays but is marked deleted.
    removefromSchedulesList(" schedule4 ");
    EXPECT_EQ(FileText().find("schedule4"), std::string::npos);
    EXPECT_TRUE(TAppDB::FindScheduleByID(4).Deleted);
    EXPECT_EQ(Row(4, "Deleted"), "Y");

    // Saving a removed schedule again is refused by the file, so the row stays deleted.
    updateSchedule(id, item);
    EXPECT_EQ(Row(4, "Deleted"), "Y");
}

// The next number is one above the highest of the counter, the table's IDs and the file's
// identifiers, so a counter set back never gives a used number again.
TEST_F(SchedulesTest, NumbersAreNeverGivenTwice) {
    ReadSchedules();
    // A counter behind the file (a fresh database next to an old file).
    TAppDB::setLastScheduleID(0);
    // The counter is 0, but the file and the table hold 1 to 3, so the next is 4 and the counter
    // is raised to it.
    EXPECT_EQ(addtoSchedulesList("A"), "schedule4");
    EXPECT_EQ(TAppDB::readLastScheduleID(), 4);
    // A counter behind the table after the schedule left the file.
    removefromSchedulesList("schedule4");
    TAppDB::setLastScheduleID(1);
    // The counter is 1 and the file holds 1 to 3, but the deleted row 4 remains, so the next is 5.
    EXPECT_EQ(addtoSchedulesList("B"), "schedule5");
    // A file with a higher number than counter and table, in a [schedules] section written again, which
    // counts as part of the first.
    WriteSchedules(FileText() + "[schedules]\nschedule40=Hand made\n");
    // schedule40 in the repeated [schedules] section counts, so the next is 41.
    EXPECT_EQ(addtoSchedulesList("C"), "schedule41");
    // New defaults after the file was lost keep clear of every number used before.
    std::filesystem::remove(SchedulesFilePath());
    // Once the file is gone, the defaults take 42 to 44, above every number used so far.
    const TScheduleList defaults = ReadSchedules().Schedule;
    ASSERT_EQ(defaults.size(), 3u);
    EXPECT_EQ(defaults[0].ScheduleID, "schedule42");
    EXPECT_EQ(defaults[2].ScheduleID, "schedule44");
    EXPECT_EQ(TAppDB::readLastScheduleID(), 44);
    EXPECT_EQ(Row(44, "Description"), "End of the Year");
}

// A description or target with CR or LF is refused before anything is written, and a log line
// names the refusing function.
TEST_F(SchedulesTest, LineBreaksAreRefusedAndFailedWritesChangeNoRow) {
    ReadSchedules();
    const std::string before = FileText();
    const size_t logStart = db.DbLog().size();
    // An empty result means that nothing was added.
    EXPECT_EQ(addtoSchedulesList("Two\nlines"), "");
    TScheduleItem item = SampleItem();
    item.sTarget = "/Volumes/A\r\n[schedule1]";
    updateSchedule("schedule1", item);
    EXPECT_EQ(FileText(), before);
    EXPECT_EQ(RowCount(), 3);
    EXPECT_EQ(Row(1, "Quota"), "4");
    EXPECT_EQ(db.DbLogSince(logStart),
              (std::vector<std::string>{
                  "A schedule description with a line break is refused, addtoSchedulesList.",
                  "A schedule description or target with a line break is refused, updateSchedule."}));

    // The file cannot be replaced: no number is spent and no row added.
    std::filesystem::remove(SchedulesFilePath());
    // A directory in the file's place makes the rewrite fail. addtoSchedulesList then returns
    // empty, the counter stays at 3 and no row is added.
    std::filesystem::create_directory(SchedulesFilePath());
    EXPECT_EQ(addtoSchedulesList("Lost"), "");
    EXPECT_EQ(TAppDB::readLastScheduleID(), 3);
    EXPECT_EQ(RowCount(), 3);
}

// These operations act on the table alone. Adding an existing ID keeps the first row, and
// updating, marking or finding a missing ID changes nothing. Each case logs one line.
TEST_F(SchedulesTest, RowOperationsLogMissingAndPresentRows) {
    TAppDB::AddSchedule(7, "Seven", stDate);
    const size_t logStart = db.DbLog().size();
    TAppDB::AddSchedule(7, "Again", stDayOfYear);
    TAppDB::UpdateSchedule(8, SampleItem());
    TAppDB::markScheduleDeleted(8);
    // A missing row comes back with ID -1, empty fields and Deleted false.
    const TScheduleRecord missing = TAppDB::FindScheduleByID(8);
    EXPECT_EQ(missing.ID, -1);
    EXPECT_EQ(missing.Description, "");
    EXPECT_FALSE(missing.Deleted);
    EXPECT_EQ(Row(7, "Description"), "Seven");
    EXPECT_EQ(RowCount(), 1);
    EXPECT_EQ(db.DbLogSince(logStart),
              (std::vector<std::string>{
                  "The Schedule 7 is already in our database, in AddSchedule.",
                  "The Schedule 8 is not found in our database, updating description.",
                  "The Schedule 8 is not found in our database, could not mark the schedule as deleted.",
                  "The Schedule 8 is not found in our database, FindScheduleByID."}));
    // Flags read True only for exactly "Y".
    db.Exec("UPDATE \"Schedules\" SET \"Unlimited\" = 'y', \"Deleted\" = 'Y'");
    const TScheduleRecord rec = TAppDB::FindScheduleByID(7);
    EXPECT_FALSE(rec.Unlimited);
    EXPECT_TRUE(rec.Deleted);
}

// A change to the description or to any timing field counts. The description is compared trimmed,
// and ScheduleID and ID are ignored.
TEST(ScheduleChangeTest, EveryTimingFieldCountsButNotTheIdentifier) {
    const TScheduleItem base = SampleItem();
    const std::function<void(TScheduleItem&)> changes[] = {
        [](TScheduleItem& s) { s.Description = "Other"; },
        [](TScheduleItem& s) { s.eType = stDayOfMonth; },
        [](TScheduleItem& s) { s.Days.set(5); },
        [](TScheduleItem& s) { s.dDate = IncDay(s.dDate, 1); },
        [](TScheduleItem& s) { s.Time += 1; },
        [](TScheduleItem& s) { s.iRepeatAfter++; },
        [](TScheduleItem& s) { s.iRepeatTimes++; },
        [](TScheduleItem& s) { s.iQuota++; },
        [](TScheduleItem& s) { s.bUnlimited = false; },
        [](TScheduleItem& s) { s.sTarget = ""; },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        TScheduleItem changed = base;
        changes[i](changed);
        EXPECT_TRUE(HasScheduleItemChanged(base, changed)) << i;
    }
    TScheduleItem same = base;
    same.Description = "  Twice a week ";
    same.ScheduleID = "schedule99";
    same.ID = 99;
    EXPECT_FALSE(HasScheduleItemChanged(base, same));
}

// Type names match in any case after trimming, and anything else reads as stDate, including an
// empty text and OnDemand. Writing maps stOnDemand and stUndefined to "Date", so they come back as
// stDate. cFileTrueWords accepts yes and true in any case, but not on or 1.
TEST(ScheduleTextFormsTest, TypesAndFlags) {
    const struct {
        const char* text;
        TScheduleType type;
    } cases[] = {{" DAYOFWEEK ", stDayOfWeek},
                 {"dayofmonth", stDayOfMonth},
                 {"DayOfYear", stDayOfYear},
                 {"Date", stDate},
                 {"", stDate},
                 {"OnDemand", stDate}};
    for (const auto& c : cases)
        EXPECT_EQ(StringToScheduleType(c.text), c.type) << c.text;
    EXPECT_EQ(ScheduleTypeToString(stDayOfMonth), "DayOfMonth");
    EXPECT_EQ(ScheduleTypeToString(stOnDemand), "Date");
    EXPECT_EQ(ScheduleTypeToString(stUndefined), "Date");
    EXPECT_TRUE(StringToBoolean(" Yes", cFileTrueWords));
    EXPECT_TRUE(StringToBoolean("TRUE", cFileTrueWords));
    EXPECT_FALSE(StringToBoolean("on", cFileTrueWords));
    EXPECT_FALSE(StringToBoolean("1", cFileTrueWords));
}

} // namespace
