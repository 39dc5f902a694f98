/*
 * Checks the text the worker builds for backup notification mail. It covers the subject, chosen
 * from a backup's outcome and the send-on-outcome choices, and the plain-text body that lists the
 * machine, its source bundle, the target, the date and each archived file with its size. It also
 * covers the block that describes the backup target's disk space. Each test calls one free
 * function with fixed inputs and compares the whole string it returns, so any change to spacing,
 * separators or wording in those functions must be mirrored here.
 */
#include "worker/mail/NotificationText.h"

#include <gtest/gtest.h>

namespace {

// One start time shared by the body tests; its 250 milliseconds show that the body's date line
// keeps three fractional digits.
const TDateTime cStart = EncodeDateTime({2024, 3, 5, 14, 5, 9, 250});

TEST(NotificationTextTest, SubjectFollowsOutcomeAndChoices) {
    // Field order, as the mixed rows below bear out: send on success, success subject, send on
    // failure, failure subject.
    const TNotificationSubjects both{true, "Backup OK", true, "Backup FAILED"};
    const TNotificationSubjects none{false, "Backup OK", false, "Backup FAILED"};
    // A std::nullopt subject means no mail subject at all: either the outcome's switch is off, or
    // the status is one of the other two in the table.
    const struct {
        TBackupStatus status;
        TNotificationSubjects subjects;
        std::optional<std::string> machine;
        std::string info;
        std::optional<std::string> subject;
    } cases[] = {
        {bsSuccess, both, "Web Server", "Finished", "Backup OK Web Server Finished"},
        {bsSuccess, both, "Web Server", "Finished.", "Backup OK Web Server Finished."},
        {bsFailed, both, "Web Server", "Target not found", "Backup FAILED Web Server Target not found"},
        {bsSuccess, both, std::nullopt, "Finished", "Backup OK Finished"},
        {bsFailed, both, std::nullopt, "Machine not found", "Backup FAILED Machine not found"},
        {bsSuccess, both, "", "Finished", "Backup OK  Finished"},
        {bsSuccess, none, "Web Server", "Finished", std::nullopt},
        {bsFailed, none, "Web Server", "Failed", std::nullopt},
        {bsFailed, {true, "Backup OK", false, "x"}, "Web Server", "Failed", std::nullopt},
        {bsSuccess, {false, "x", true, "Backup FAILED"}, "Web Server", "Finished", std::nullopt},
        {TBackupStatus(0), both, "Web Server", "", std::nullopt},
        {bsCompressed, both, "Web Server", "Compressed", std::nullopt},
    };
    // The info text goes into the failure message to tell rows apart. An empty machine name keeps
    // both separating blanks ("Backup OK  Finished"), while a missing one drops them.
    for (const auto& c : cases)
        EXPECT_EQ(NotificationSubject(c.status, c.subjects, c.machine, c.info), c.subject) << c.info;
}

TEST(NotificationTextTest, BodyWithArchivedFiles) {
    // At 80 characters this name is longer than the 78-column field the names are padded to, so it
    // gets no padding, only the fixed six blanks before its size.
    const std::string name80(80, 'n');
    // Sizes are figured in powers of 1024: 5 × 1,048,576 + 614,400 bytes is about 5.59 MiB, shown
    // as 5.6 MB, where a 1000-based figure would read 5.9. A total of about 2.006 GiB shows as 2
    // GB.
    const std::vector<TNotificationFile> files = {
        {"Web Server.tvx", 3'210},
        {"Web Server-s001.vmdk", 1'048'576ull * 5 + 614'400},
        {"backupSnapshot/Web Server-Snapshot1.vmem", 1'073'741'824ull * 2},
        {name80, 0},
        {"Müller.nvram", 2'048},
    };
    // The source path line is the .vmx path with its last part cut off. Padding counts characters,
    // not bytes: Müller.nvram is 12 characters but 13 UTF-8 bytes, and it gets 78 - 12 = 66
    // blanks.
    const std::string expected = "Virtual Machine   : Web Server\n"
                                 "\n"
                                 "Backup source path: /Users/ann/Virtual Machines/Web Server.vmwarevm\n"
                                 "\n"
                                 "Backup written to: /Volumes/Backup/Tolvane/Archive/Web Server/Daily/1\n"
                                 "Backup date: 2024-03-05T14:05:09.250\n"
                                 "\n"
                                 "--------------------------- DETAILS START----------------\n"
                                 "  Web Server.tvx" +
                                 std::string(78 - 14, ' ') +
                                 "      3 kB\n"
                                 "  Web Server-s001.vmdk" +
                                 std::string(78 - 20, ' ') +
                                 "      5.6 MB\n"
                                 "  backupSnapshot/Web Server-Snapshot1.vmem" +
                                 std::string(78 - 40, ' ') +
                                 "      2 GB\n"
                                 "  " +
                                 name80 +
                                 "      0 kB\n"
                                 "  Müller.nvram" +
                                 std::string(78 - 12, ' ') +
                                 "      2 kB\n"
                                 "--------------------------- DETAILS END -----------------\n"
                                 "\n"
                                 "Virtual Machine size: 2 GB\n"
                                 "--------------------------------------- -----------------\n";
    EXPECT_EQ(NotificationBody("Web Server", "/Users/ann/Virtual Machines/Web Server.vmwarevm/Web Server.vmx",
                               "/Volumes/Backup/Tolvane/Archive/Web Server/Daily/1", cStart, files),
              expected);
}

// With no files and no machine name, the body ends after the date line and its blank line: no
// details block and no size total.
TEST(NotificationTextTest, BodyWithoutFilesOrMachineHasOnlyItsFirstSevenLines) {
    EXPECT_EQ(NotificationBody("", "/vms/Gone.vmwarevm/Gone.vmx", "", cStart, {}),
              "Virtual Machine   : \n"
              "\n"
              "Backup source path: /vms/Gone.vmwarevm\n"
              "\n"
              "Backup written to: \n"
              "Backup date: 2024-03-05T14:05:09.250\n"
              "\n");
}

TEST(NotificationTextTest, DiskSpaceBlock) {
    const std::string head = "--------------------------- BACKUP TARGET----------------\n"
                             "\n"
                             "U S E D  &  F R E E   D I S K S P A C E\n"
                             "\n"
                             "/Volumes/Backup\n"
                             "\n";
    // The figures come in as already-formatted strings and are printed as given, with the labels
    // padded so that every value starts in one column.
    EXPECT_EQ(DiskSpaceBlock("/Volumes/Backup", TDiskSpaceFigures{"931.5 GB", "200 GB", "731.5 GB"}),
              head + "Capacity:  931.5 GB\n"
                     "Used:      200 GB\n"
                     "Available: 731.5 GB\n");
    // A target below a mount point has no figures: the block ends after the volume line.
    EXPECT_EQ(DiskSpaceBlock("/Volumes/Backup", std::nullopt), head);
}

} // namespace
