/*
 * Builds the texts shown for one archive: its start time in the user's form, a confirmation
 * question, the heading labels and a file's size.
 */
#include "desktop/archive/ArchiveSummary.h"

#include "desktop/widgets/ShownDateTime.h"
#include "util/DateTime.h"
#include "util/Formatting.h"

std::string ShownArchiveTime(const std::string& sBackupDateTime) {
    // Builds the current date forms on every call; the grid model instead passes one forms object
    // that it keeps.
    return ShownArchiveTime(sBackupDateTime, TDateTimeForms());
}

std::string ShownArchiveTime(const std::string& sBackupDateTime, const TDateTimeForms& forms) {
    const std::optional<TDateTime> dt = ISOToDateTime(sBackupDateTime);
    return dt ? forms.ShortDateLongTime(*dt) : sBackupDateTime;
}

std::string ArchiveQuestion(const std::string& sFirstLine, const TVMRecord& machine,
                            const TBackupArchiveRecord& archive) {
    return sFirstLine + "\n" + machine.Name + " from " + ShownArchiveTime(archive.BackupDateTime) + "?";
}

TArchiveHeading ArchiveHeading(const TBackupArchiveRecord& archive, const TVMRecord& machine) {
    TArchiveHeading heading;
    heading.sMachine = "Machine: " + machine.Name;
    heading.sBackupDate = "Backup Date: " + ShownArchiveTime(archive.BackupDateTime);
    heading.sTotalSize = "Total Size: " + humanReadableFileSize(archive.TotalSize);
    if (archive.bCompressed)
        heading.sCompressedSize = "Compressed Size: " + humanReadableFileSize(archive.CompressedSize);
    return heading;
}

std::string ArchiveFileSizeText(uint64_t iFileSize) {
    const std::string text = humanReadableFileSize(iFileSize);
    // When the shared formatter gives "0 kB" for a size above 0, such as a few bytes, "1 kB" is
    // shown instead. A size of 0 keeps "0 kB".
    return iFileSize > 0 && text == "0 kB" ? "1 kB" : text;
}
