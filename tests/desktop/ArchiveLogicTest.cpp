/*
 * Tests the archive window's logic apart from its widgets: grid texts for schedule types and
 * target volumes, size and heading texts, the progress bar and detail line of a running job, which
 * row to select as a job's archive appears, and when a pointer outside a menu closes it. Each
 * function is called with hand-built records and its result is compared with expected texts or
 * numbers. Only the file-size check touches the disk, in a temporary folder.
 */
#include "desktop/archive/ArchiveGridText.h"
#include "desktop/archive/ArchiveProgress.h"
#include "desktop/archive/ArchiveSummary.h"
#include "desktop/archive/JobRowFollow.h"
#include "desktop/archive/MenuPointerWatch.h"
#include "desktop/targets/VolumeList.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Schedule types 0, 1 and 6, and any unknown value such as -1, all show Date.
TEST(ArchiveGridTextTest, TypesAndTargets) {
    const std::pair<int, const char*> types[] = {{0, "Date"}, {1, "Date"},      {2, "Week"}, {3, "Month"},
                                                 {4, "Year"}, {5, "On Demand"}, {6, "Date"}, {-1, "Date"}};
    for (const auto& [type, text] : types)
        EXPECT_STREQ(ScheduleTypeToString(type), text) << type;

    // A volume path shows as what follows a known mount prefix (matched without letter case, with
    // trailing blanks cut). A nested /Volumes stays part of the name and a trailing slash stays,
    // while a path that is only a prefix, or has the prefix elsewhere, shows whole.
    const std::pair<const char*, const char*> volumes[] = {
        {"/Volumes/Backup", "Backup"},
        {"/VOLUMES/Backup Disk ", "Backup Disk"},
        {"/Volumes/Outer/Volumes/Inner", "Outer/Volumes/Inner"},
        {"/media/ann/Backup Disk", "Backup Disk"},
        {"/run/media/ann/USB/", "USB/"},
        {"/mnt/backup", "backup"},
        {"/media/ann", "/media/ann"},
        {"/a/Volumes/B", "/a/Volumes/B"},
        {"/srv/backup", "/srv/backup"},
        {"", ""},
    };
    for (const auto& [volume, shown] : volumes)
        EXPECT_EQ(VolumeDisplayName(volume), shown) << volume;
}

// Sizes round down to whole kB, except that any size from 1 to 2047 bytes shows 1 kB, so only an
// empty file shows 0 kB.
TEST(ArchiveSummaryTest, FileSizesNeverShowZeroForAFileWithBytes) {
    const std::pair<uint64_t, const char*> sizes[] = {
        {0, "0 kB"}, {1, "1 kB"}, {1023, "1 kB"}, {1024, "1 kB"}, {2047, "1 kB"}, {5 * 1024 * 1024, "5 MB"}};
    for (const auto& [size, text] : sizes)
        EXPECT_EQ(ArchiveFileSizeText(size), text) << size;
}

// The shown start time is a text made from the stored time, and the question adds a second line
// with the machine's name and that time.
TEST(ArchiveSummaryTest, QuestionsAndHeadingsNameTheMachineAndTheStartTime) {
    TBackupArchiveRecord archive;
    archive.BackupDateTime = "2024-05-17T09:08:07.000Z";
    archive.TotalSize = 3 * 1024 * 1024;
    archive.CompressedSize = 1024 * 1024;
    TVMRecord machine;
    machine.Name = "Office Desktop";
    const std::string when = ShownArchiveTime(archive.BackupDateTime);
    EXPECT_NE(when.find("7"), std::string::npos);
    EXPECT_EQ(ArchiveQuestion("Are you sure?", machine, archive),
              "Are you sure?\nOffice Desktop from " + when + "?");

    TArchiveHeading heading = ArchiveHeading(archive, machine);
    EXPECT_EQ(heading.sMachine, "Machine: Office Desktop");
    EXPECT_EQ(heading.sBackupDate, "Backup Date: " + when);
    EXPECT_EQ(heading.sTotalSize, "Total Size: 3 MB");
    // The compressed-size line stays empty until the archive is marked compressed.
    EXPECT_EQ(heading.sCompressedSize, "");
    archive.bCompressed = true;
    EXPECT_EQ(ArchiveHeading(archive, machine).sCompressedSize, "Compressed Size: 1 MB");
    // A text that is no date-time is shown as stored.
    EXPECT_EQ(ShownArchiveTime("yesterday"), "yesterday");
}

// One progress case: the job's type and its own percentage, the archive's total and processed
// bytes, the size of the file in work, the archive's info text and file, and the expected bar
// value (nullopt: none) and detail line.
struct TProgressCase {
    const char* name;
    TJobType type;
    int jobProgress;
    uint64_t total, processed, current;
    std::string info, file;
    std::optional<int> bar;
    std::string detail;
};

TEST(ArchiveProgressTest, BarAndDetailLine) {
    // Except for zip jobs, the bar is (processed + current) / total in percent, rounded half to
    // even: 100/800 is 12.5 and gives 12, while 300/800 is 37.5 and gives 38. Past the total, or
    // with no total, there is no bar value. A zip job shows its own percentage up to 100.
    const TProgressCase cases[] = {
        {"compression percent", jtZip, 37, 1000, 1000, 0, "", "a.vmdk", 37, ""},
        {"compression above 100", jtZip, 101, 1000, 10, 0, "", "", std::nullopt, ""},
        {"half rounds down to even", jtOnDemand, 0, 800, 100, 0, "", "", 12, ""},
        {"half rounds up to even", jtOnDemand, 0, 800, 200, 100, "", "", 38, ""},
        {"exactly all", jtOnDemand, 0, 4096, 4096, 0, "", "", 100, ""},
        {"grown file past the total", jtOnDemand, 0, 4096, 4000, 200, "", "b.vmdk", std::nullopt,
         "Copying file b.vmdk - Completed 4 kB of 4 kB"},
        {"no total yet", jtRestore, 0, 0, 5 * 1024, 999, "", "c.vmdk", std::nullopt,
         "Copying file c.vmdk - Completed 5 kB of 0 kB"},
        {"copying", jtOnDemand, 0, 10 * 1024 * 1024, 2 * 1024 * 1024, 1024 * 1024, "",
         "backupSnapshot/d.vmdk", 30, "Copying file backupSnapshot/d.vmdk - Completed 3 MB of 10 MB"},
        {"info wins", jtOnDemand, 0, 1000, 500, 0, "Snapshot could not be taken", "e.vmdk", 50,
         "Snapshot could not be taken"},
        {"no file, no info", jtOnDemand, 0, 1000, 250, 0, "", "", 25, ""},
    };
    // The detail line is the info text if there is one, otherwise "Copying file" with processed
    // plus current against the total, in kB or MB rounded down (6119 bytes shows 5 kB), otherwise
    // empty.
    const TDateTime now = EncodeDateTime({2024, 5, 17, 10, 0, 0, 0});
    for (const TProgressCase& c : cases) {
        TJobStatus job;
        job.JobActive = true;
        job.JobType = c.type;
        job.JobProgress = c.jobProgress;
        job.JobStartTime = "2024-05-17T09:58:44.900Z";
        TBackupArchiveRecord archive;
        archive.ID = 3;
        archive.TotalSize = c.total;
        archive.ProcessedSize = c.processed;
        archive.Info = c.info;
        archive.ProcessingFile = c.file;
        const TProgressTick tick = ProgressTick(job, archive, c.current, now);
        EXPECT_EQ(tick.iBar, c.bar) << c.name;
        EXPECT_EQ(tick.sDetail, c.detail) << c.name;
        // The stored start is 75.1 seconds before now and counts as 75 whole seconds.
        EXPECT_EQ(tick.iSeconds, 75) << c.name;
    }
}

// An empty start time gives zero seconds, and a start one day earlier gives 86400.
TEST(ArchiveProgressTest, ElapsedTimeFromAMissingStartIsZeroAndTheCurrentFileIsLookedUpInTheArchive) {
    TJobStatus job;
    const TDateTime now = EncodeDateTime({2024, 5, 17, 10, 0, 0, 0});
    EXPECT_EQ(ProgressTick(job, TBackupArchiveRecord(), 0, now).iSeconds, 0);
    job.JobStartTime = "2024-05-16T10:00:00.000";
    EXPECT_EQ(ProgressTick(job, TBackupArchiveRecord(), 0, now).iSeconds, 86400);

    // The folder name carries the process ID, so parallel test runs do not share it.
    const std::string folder = testing::TempDir() + "archive-progress-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder + "/backupSnapshot");
    std::ofstream(folder + "/backupSnapshot/disk.vmdk") << std::string(3000, 'x');
    TBackupArchiveRecord archive;
    archive.TargetPath = folder;
    archive.ProcessingFile = "backupSnapshot/disk.vmdk";
    // CurrentFileSize looks up the processing file relative to the archive's target path, and
    // gives 0 when the file does not exist.
    EXPECT_EQ(CurrentFileSize(archive), 3000u);
    archive.ProcessingFile = "missing.vmdk";
    EXPECT_EQ(CurrentFileSize(archive), 0u);
    // Without a file in work the folder itself is no file.
    archive.ProcessingFile = "";
    EXPECT_EQ(CurrentFileSize(archive), 0u);
    std::filesystem::remove_all(folder);
}

// One look of the archive window at the grid: the archives listed (newest first), the running job's archive
// (-1: none), whether the user picked a row before this look, and the row the window is to select.
struct TLook {
    std::vector<int> ids;
    int runID;
    bool userChoseBefore;
    int select;
};

// A case: the ids shown before the first look, then the looks in order.
struct TFollowCase {
    const char* name;
    std::vector<int> shown;
    std::vector<TLook> looks;
};

// RowToSelect compares the ids before and now. It returns the job's row index when that row
// appears or moves, returns 0 when a new archive appears while no job is seen running, and returns
// -1 otherwise. After UserChose it returns -1 until Reset.
TEST(JobRowFollowTest, TheJobsRowIsSelectedWhenItAppearsOrMovesUntilTheUserPicksARow) {
    const TFollowCase cases[] = {
        {"a backup's row appears above the earlier archives",
         {7, 3},
         {{{7, 3}, 9, false, -1},
          {{9, 7, 3}, 9, false, 0},
          {{9, 7, 3}, 9, false, -1},
          {{9, 7, 3}, -1, false, -1}}},
        {"a job that began and ended between two looks", {7}, {{{8, 7}, -1, false, 0}}},
        {"the first archive of all", {}, {{{}, 4, false, -1}, {{4}, 4, false, 0}}},
        {"the user picked a row before the job's row appeared", {7, 3}, {{{9, 7, 3}, 9, true, -1}}},
        {"the user picked a row while the job ran", {7}, {{{9, 7}, 9, false, 0}, {{9, 7}, 9, true, -1}}},
        {"a job on a listed archive: only when its row moves",
         {7, 5, 3},
         {{{7, 5, 3}, 3, false, -1}, {{7, 5, 3}, 3, false, -1}, {{5, 3}, 3, false, 1}}},
        {"the job's archive is deleted", {7, 5}, {{{5}, 7, false, -1}}},
        {"a row above is deleted while no job runs", {7, 5}, {{{5}, -1, false, -1}}},
    };
    for (const TFollowCase& c : cases) {
        TJobRowFollow follow;
        // Each look's ids become the next look's ids before.
        std::vector<int> before = c.shown;
        int look = 0;
        for (const TLook& l : c.looks) {
            if (l.userChoseBefore)
                follow.UserChose();
            EXPECT_EQ(follow.RowToSelect(before, l.ids, l.runID), l.select) << c.name << ", look " << look;
            before = l.ids;
            ++look;
        }
        // The next show forgets the user's choice.
        follow.Reset();
        EXPECT_FALSE(follow.UserHasChosen()) << c.name;
    }
}

// Ticks outside the menu's area add to the close counter, and the ninth in a row closes the menu.
// The area reaches 8 pixels further left and 9 further up than the menu's window, but is not
// widened near the screen's left or top edge, and the right and bottom edges lie outside.
TEST(MenuPointerWatchTest, ClosesAtTheNinthTickOutsideAndCountsTheAreaLeftAndAbove) {
    const QRectF menu(100, 200, 145, 129);
    struct TCase {
        const char* name;
        QPointF pointer;
        QRectF window;
        bool inside;
    };
    const TCase cases[] = {
        {"top left corner", {100, 200}, menu, true},
        {"8 left and 9 above", {92, 191}, menu, true},
        {"9 left", {91, 250}, menu, false},
        {"10 above", {150, 190}, menu, false},
        {"right edge", {245, 250}, menu, false},
        {"last point inside", {244.9, 328.9}, menu, true},
        {"bottom edge", {150, 329}, menu, false},
        {"near the screen's left: not widened", {2, 15}, QRectF(5, 20, 145, 129), false},
        {"near the screen's top: not widened", {100, 3}, QRectF(50, 8, 145, 129), false},
    };
    for (const TCase& c : cases) {
        // A single tick never closes; it sets whether the pointer is in the panel and counts one
        // tick when it is outside.
        TMenuPointerWatch watch;
        EXPECT_FALSE(watch.Tick(c.pointer, c.window)) << c.name;
        EXPECT_EQ(watch.CursorInPanel(), c.inside) << c.name;
        EXPECT_EQ(watch.CloseCounter(), c.inside ? 0 : 1) << c.name;
    }

    TMenuPointerWatch watch;
    const QPointF outside(400, 400);
    // Eight ticks outside leave the menu open.
    for (int tick = 1; tick <= 8; ++tick)
        EXPECT_FALSE(watch.Tick(outside, menu)) << tick;
    // Coming back resets the count.
    EXPECT_FALSE(watch.Tick({150, 250}, menu));
    for (int tick = 1; tick <= 8; ++tick)
        EXPECT_FALSE(watch.Tick(outside, menu)) << tick;
    // The ninth tick outside in a row closes it and sets the counter back to zero.
    EXPECT_TRUE(watch.Tick(outside, menu));
    EXPECT_EQ(watch.CloseCounter(), 0);
}

} // namespace
