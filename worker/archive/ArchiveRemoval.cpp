/*
 * Removes an archive's entries from its folder in a fixed order: work leftovers, the named zip,
 * each file row's stored file, the snapshot folder, then the metadata files. The first step that
 * leaves something ends the chain, except the snapshot folder, which is always attempted. It also
 * lists what of the archive is still there without changing anything, and builds the outcome text
 * once nothing of it is left.
 */
#include "worker/archive/ArchiveRemoval.h"

#include "db/AppDBArchive.h"
#include "log/LogWriter.h"
#include "util/StringUtil.h"
#include "worker/archive/ArchiveFiles.h"
#include "worker/archive/ArchiveLeftovers.h"

#include <algorithm>

namespace {

// How many names an outcome lists; the count tells of the rest.
constexpr size_t cMaxNamesListed = 5;

// The zip the row names, compressed or not; a compressed archive's file rows are marked deleted once it is
// gone. The zip's name when it stayed.
std::string RemoveZip(const TArchiveFolder& folder, const TBackupArchiveRecord& archive,
                      const TBackupArchiveDetailList& lines) {
    if (archive.ZipFileName.empty())
        return {};
    // An unsafe zip name is reported as staying, and nothing is touched.
    if (!ZipFileNameIsSafe(archive.ZipFileName, archive.ID))
        return archive.ZipFileName;
    // Presence is read before removal, so file rows are marked deleted only when a compressed
    // archive's zip was there and went; a zip already gone marks nothing.
    const bool present = folder.Kind(archive.ZipFileName) != ekMissing;
    if (!RemoveNamedZip(folder, archive))
        return archive.ZipFileName;
    if (present && archive.bCompressed)
        for (const TBackupArchiveDetailRecord& line : lines)
            TAppDB::markBackupArchiveDetailsDeleted(line.BackupArchiveID, line.ID);
    return {};
}

std::string RemoveStoredFiles(const TArchiveFolder& folder, const TBackupArchiveDetailList& lines,
                              const TStoredFileRemoval& removeFile) {
    for (const TBackupArchiveDetailRecord& line : lines) {
        const std::string stored = StoredFileName(line.FileName);
        // A name that is no plain name cannot be one of the archive's files.
        if (stored.empty()) {
            WriteSysLogLine("Error: Unable to delete file with the unsafe name " +
                            StripLineBreaks(line.FileName));
            continue;
        }
        const TEntryKind kind = folder.Kind(stored);
        // A folder at a file's name is passed over, as OwnEntriesThere passes it over.
        if (kind == ekMissing || kind == ekFolder)
            continue;
        // The row's own FileName is returned, not the stored name, so the outcome names it as the
        // row gives it.
        if (!removeFile(line, stored))
            return line.FileName;
    }
    return {};
}

} // namespace

std::string RemoveArchiveContents(const TArchiveFolder& folder, const TBackupArchiveRecord& archive,
                                  const TBackupArchiveDetailList& lines,
                                  const TStoredFileRemoval& removeFile) {
    std::string stayed = RemoveWorkLeftovers(folder, lines);
    if (stayed.empty())
        stayed = RemoveZip(folder, archive, lines);
    if (stayed.empty())
        stayed = RemoveStoredFiles(folder, lines, removeFile);
    // Runs even when an earlier step left something; its failure only becomes the answer when
    // nothing earlier stayed.
    const std::string snapshots = RemoveSnapshotFolder(folder);
    if (stayed.empty() && !snapshots.empty())
        stayed = cSnapshotFolderName;
    // Metadata goes last, only once every other entry of the archive is gone.
    if (stayed.empty())
        stayed = RemoveMetadataFiles(folder);
    return stayed;
}

std::vector<std::string> OwnEntriesThere(const TArchiveFolder& folder, const TBackupArchiveRecord& archive,
                                         const TBackupArchiveDetailList& lines) {
    const auto there = [&folder](const std::string& sName) { return folder.Kind(sName) != ekMissing; };
    std::vector<std::string> entries;
    const std::string& zip = archive.ZipFileName;
    // A zip name that is no plain name is listed without being looked at; a plain one is listed
    // only when something is at it.
    if (NamedZipIsOwn(folder, archive, lines) && (!IsPlainFileName(zip) || there(zip)))
        entries.push_back(zip);
    for (const TBackupArchiveDetailRecord& line : lines) {
        const std::string stored = StoredFileName(line.FileName);
        // A row with no plain name counts as missing, so it is never listed.
        const TEntryKind kind = stored.empty() ? ekMissing : folder.Kind(stored);
        // A folder at a file's name is not the file: the removal passes it over.
        if (kind != ekMissing && kind != ekFolder)
            entries.push_back(line.FileName);
    }
    if (there(cSnapshotFolderName))
        entries.push_back(cSnapshotFolderName);
    for (const char* name : cMetadataFileNames)
        if (there(name))
            entries.push_back(name);
    return entries;
}

std::optional<std::string> EmptiedFolderOutcome(const TArchiveFolder& folder) {
    if (folder.RemoveFolder())
        return "Deleted";
    WriteSysLogLine("Error: Unable to delete folder " + folder.Path());
    std::vector<std::string> kept = folder.Names();
    // Names returns nothing both for an empty folder and for one it cannot read; either way the
    // folder stays for a reason the outcome cannot name.
    if (kept.empty())
        return std::nullopt;
    // Sorting keeps the listed names in a stable order, whatever order the folder yields them in.
    std::sort(kept.begin(), kept.end());
    return "Deleted; the folder keeps what the archive did not make: " + ListedNames(kept);
}

std::string ListedNames(const std::vector<std::string>& names) {
    std::string listed;
    // With seven names, the first five are joined by ", ", and " and 2 more" is added below.
    for (size_t i = 0; i < names.size() && i < cMaxNamesListed; ++i)
        listed += (i > 0 ? ", " : "") + StripLineBreaks(names[i]);
    if (names.size() > cMaxNamesListed)
        listed += " and " + std::to_string(names.size() - cMaxNamesListed) + " more";
    return listed;
}

TCutShortRemoval FinishCutShortRemoval(const TArchiveFolder& folder, const TBackupArchiveRecord& archive,
                                       const TBackupArchiveDetailList& lines) {
    // An unsafe folder or rows report the folder path as what stays, with no outcome.
    if (!ArchiveFolderIsSafe(archive) || !ArchiveRowsAreSafe(folder, lines))
        return {std::nullopt, folder.Path()};
    // Anything the archive or its jobs made: what jobs cut short left, then its own entries.
    std::vector<std::string> there = LeftoversThere(folder, archive, lines);
    // Own entries are only looked for when no leftovers are there, so leftovers are named first,
    // in the order of their removal.
    if (there.empty())
        there = OwnEntriesThere(folder, archive, lines);
    if (!there.empty())
        return {std::nullopt, there.front()};
    if (std::optional<std::string> outcome = EmptiedFolderOutcome(folder))
        return {std::move(outcome), {}};
    // The folder stayed although nothing of the archive did, so the folder itself is named.
    return {std::nullopt, folder.Path()};
}
