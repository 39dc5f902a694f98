#pragma once

#include "db/BackupArchiveRecord.h"
#include "db/VMRecord.h"
#include "desktop/widgets/ShownDateTime.h"

#include <cstdint>
#include <string>

// Texts that the archive window and its dialogs show of one archive.

// A stored start time, read as written, in the short date and long time forms; an unreadable text is
// shown as it is stored.
std::string ShownArchiveTime(const std::string& sBackupDateTime);
std::string ShownArchiveTime(const std::string& sBackupDateTime, const TDateTimeForms& forms);

// A confirmation about an archive: the first line, then "<machine> from <start time>?".
std::string ArchiveQuestion(const std::string& sFirstLine, const TVMRecord& machine,
                            const TBackupArchiveRecord& archive);

// The labels above an archive's files and notes.
struct TArchiveHeading {
    std::string sMachine;
    std::string sBackupDate;
    std::string sTotalSize;
    // Empty unless the archive is compressed.
    std::string sCompressedSize;
};

TArchiveHeading ArchiveHeading(const TBackupArchiveRecord& archive, const TVMRecord& machine);

// A file's size in the details list: as the sizes are shown elsewhere, except that a file with any bytes
// never shows "0 kB".
std::string ArchiveFileSizeText(uint64_t iFileSize);
