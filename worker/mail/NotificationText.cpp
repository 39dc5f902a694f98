/*
 * Builds a backup notification's subject and body as plain strings. The subject exists only when
 * the status and its switch call for one. The body is a header, an optional file list with a total
 * size, and a separate disk-space block, each line ended with a newline by AddLine.
 */
#include "worker/mail/NotificationText.h"

#include "util/FileSystem.h"
#include "util/Formatting.h"
#include "util/StringUtil.h"
#include "util/Utf8.h"

namespace {

// The column where sizes start: shorter names are padded out to it, and longer ones push their
// size further right.
constexpr size_t cFileNameColumn = 78;

void AddLine(std::string& text, const std::string& line) {
    text += line;
    text += '\n';
}

std::string FolderWithoutDelimiter(const std::string& sPath) {
    std::string folder = ExtractFilePath(sPath);
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string DetailsLine(const TNotificationFile& file) {
    const size_t length = Utf8Length(file.sFileName);
    // Padding counts UTF-8 characters, not bytes: a 10-character name gets 68 spaces, and a name
    // of 78 or more gets none, so the subtraction never wraps.
    const std::string padding(length < cFileNameColumn ? cFileNameColumn - length : 0, ' ');
    return "  " + file.sFileName + padding + "      " + humanReadableFileSize(file.iFileSize);
}

} // namespace

std::optional<std::string> NotificationSubject(TBackupStatus eStatus, const TNotificationSubjects& subjects,
                                               const std::optional<std::string>& machineName,
                                               const std::string& sInfo) {
    std::string subject;
    // Only success and failure can yield a subject, each only when its switch is on; any other
    // status, or a switched-off one, means no mail is due.
    if (eStatus == bsSuccess && subjects.bOnSuccess)
        subject = subjects.sSuccess;
    else if (eStatus == bsFailed && subjects.bOnFail)
        subject = subjects.sFail;
    else
        return std::nullopt;
    // Without a machine name the subject is the configured start, a space, and sInfo.
    const std::string tail = machineName ? *machineName + " " + sInfo : sInfo;
    return subject + " " + tail;
}

std::string NotificationBody(const std::string& sVmName, const std::string& sVmx, const std::string& sTarget,
                             TDateTime dtStart, const std::vector<TNotificationFile>& files) {
    std::string text;
    AddLine(text, "Virtual Machine   : " + sVmName);
    AddLine(text, "");
    AddLine(text, "Backup source path: " + FolderWithoutDelimiter(sVmx));
    AddLine(text, "");
    AddLine(text, "Backup written to: " + sTarget);
    AddLine(text, "Backup date: " + DateTimeToISO(dtStart));
    AddLine(text, "");
    // With no files the body stops after the header, with neither details nor a total.
    if (files.empty())
        return text;
    AddLine(text, "--------------------------- DETAILS START----------------");
    uint64_t total = 0;
    for (const TNotificationFile& file : files) {
        AddLine(text, DetailsLine(file));
        total += file.iFileSize;
    }
    AddLine(text, "--------------------------- DETAILS END -----------------");
    AddLine(text, "");
    AddLine(text, "Virtual Machine size: " + humanReadableFileSize(total));
    AddLine(text, "--------------------------------------- -----------------");
    return text;
}

std::string DiskSpaceBlock(const std::string& sVolume, const std::optional<TDiskSpaceFigures>& figures) {
    std::string text;
    AddLine(text, "--------------------------- BACKUP TARGET----------------");
    AddLine(text, "");
    AddLine(text, "U S E D  &  F R E E   D I S K S P A C E");
    AddLine(text, "");
    AddLine(text, sVolume);
    AddLine(text, "");
    // Without figures the block ends after the volume name.
    if (!figures)
        return text;
    AddLine(text, "Capacity:  " + figures->sCapacity);
    AddLine(text, "Used:      " + figures->sUsed);
    AddLine(text, "Available: " + figures->sAvailable);
    return text;
}
