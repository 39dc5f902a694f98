#include "worker/archive/ArchiveLeftovers.h"

#include "db/AppDBArchive.h"
#include "log/LogWriter.h"
#include "shell/ZipListing.h"
#include "util/AtomicFile.h"
#include "worker/archive/ArchiveFiles.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <sys/stat.h>

namespace {

// What an earlier release left in the archive folder itself: its include list ("include.lst", or one with a
// random name beside it), the temporary of a metadata file being rewritten, and zip's temporary file ("zi"
// and six letters or digits, made with mode 600).
bool IsEarlierLeftover(const TArchiveFolder& folder, std::string_view sName) {
    if (sName == "include.lst" || IsUniqueNameBeside(sName, "include.lst"))
        return true;
    for (const char* metadata : cMetadataFileNames)
        if (IsUniqueNameBeside(sName, metadata))
            return true;
    constexpr size_t cZipRandom = 6;
    const auto isLetterOrDigit = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    if (sName.size() != 2 + cZipRandom || !sName.starts_with("zi") ||
        !std::all_of(sName.begin() + 2, sName.end(), isLetterOrDigit))
        return false;
    struct stat st {};
    const TFileDescriptor fd = folder.OpenRegularFile(std::string(sName), st);
    return fd.IsOpen() && (st.st_mode & 0777) == 0600;
}

// Whether a file row stores its file under the name.
bool IsStored(const std::string& sName, const TBackupArchiveDetailList& lines) {
    return std::any_of(lines.begin(), lines.end(), [&](const TBackupArchiveDetailRecord& line) {
        return StoredFileName(line.FileName) == sName;
    });
}

// The row says plain and names a zip; a name the row's file rows store is the archive's own file.
bool NamesPlainZip(const TBackupArchiveRecord& archive, const TBackupArchiveDetailList& lines) {
    return !archive.bCompressed && !archive.ZipFileName.empty() && !IsStored(archive.ZipFileName, lines);
}

// A plain row's zip that is there while files of the row are missing beside it.
bool PlainZipIsOwn(const TArchiveFolder& folder, const TBackupArchiveRecord& archive,
                   const TBackupArchiveDetailList& lines) {
    return NamesPlainZip(archive, lines) && IsPlainFileName(archive.ZipFileName) &&
           folder.Kind(archive.ZipFileName) != ekMissing && !EveryFileIsThere(folder, lines);
}

// A plain row's zip that is the archive: when it holds every file of the rows with its size, the row says
// compressed, as the compression that made it had said; otherwise it stays as it is, for the user.
void AdoptZip(const TArchiveFolder& folder, const TBackupArchiveRecord& archive,
              const TBackupArchiveDetailList& lines) {
    const std::string& zip = archive.ZipFileName;
    const std::optional<TZipListing> listing = ListZipMembers(folder.Path(), zip);
    const bool holdsEvery = listing && std::all_of(lines.begin(), lines.end(), [&](const auto& line) {
                                const auto member = listing->files.find(StoredFileName(line.FileName));
                                return member != listing->files.end() && member->second == line.FileSize;
                            });
    if (!holdsEvery) {
        WriteSysLogLine(folder.Path() + zip + " holds files of archive " + std::to_string(archive.ID) +
                        " that are not beside it, and is kept.");
        return;
    }
    TAppDB::updateBackupArchiveCompressState(archive.ID, zip, true, folder.Size(zip));
    WriteSysLogLine("Archive " + std::to_string(archive.ID) + " is compressed in " + zip +
                    ": its files are not beside it.");
}

} // namespace

bool NamedZipIsOwn(const TArchiveFolder& folder, const TBackupArchiveRecord& archive,
                   const TBackupArchiveDetailList& lines) {
    return (archive.bCompressed && !archive.ZipFileName.empty()) || PlainZipIsOwn(folder, archive, lines);
}

std::vector<std::string> LeftoversThere(const TArchiveFolder& folder, const TBackupArchiveRecord& archive,
                                        const TBackupArchiveDetailList& lines) {
    std::vector<std::string> there;
    if (!IsStored(cZipWorkFolder, lines)) {
        if (folder.Kind(cZipWorkFolder) != ekMissing)
            there.push_back(cZipWorkFolder);
        for (const std::string& name : folder.Names())
            if (IsEarlierLeftover(folder, name) && !IsStored(name, lines))
                there.push_back(name);
    }
    const std::string& zip = archive.ZipFileName;
    if (NamesPlainZip(archive, lines) && !PlainZipIsOwn(folder, archive, lines) &&
        (!IsPlainFileName(zip) || folder.Kind(zip) != ekMissing))
        there.push_back(zip);
    return there;
}

std::string RemoveWorkLeftovers(const TArchiveFolder& folder, const TBackupArchiveDetailList& lines) {
    if (IsStored(cZipWorkFolder, lines))
        return {};
    if (const std::string stayed = folder.RemoveTree(cZipWorkFolder); !stayed.empty()) {
        WriteSysLogLine("Error: Unable to delete folder " + stayed);
        return cZipWorkFolder;
    }
    for (const std::string& name : folder.Names()) {
        if (!IsEarlierLeftover(folder, name) || IsStored(name, lines) || folder.Remove(name))
            continue;
        WriteSysLogLine("Error: Unable to delete file " + folder.Path() + name);
        return name;
    }
    return {};
}

bool RemoveNamedZip(const TArchiveFolder& folder, const TBackupArchiveRecord& archive) {
    if (archive.ZipFileName.empty())
        return true;
    if (!ZipFileNameIsSafe(archive.ZipFileName, archive.ID))
        return false;
    if (folder.Remove(archive.ZipFileName))
        return true;
    WriteSysLogLine("Error: Unable to delete compressed file " + folder.Path() + archive.ZipFileName);
    return false;
}

std::string RemoveJobLeftovers(const TArchiveFolder& folder, const TBackupArchiveRecord& archive,
                               const TBackupArchiveDetailList& lines) {
    if (std::string stayed = RemoveWorkLeftovers(folder, lines); !stayed.empty())
        return stayed;
    if (!NamesPlainZip(archive, lines))
        return {};
    if (PlainZipIsOwn(folder, archive, lines)) {
        AdoptZip(folder, archive, lines);
        return {};
    }
    if (!RemoveNamedZip(folder, archive))
        return archive.ZipFileName;
    TAppDB::updateBackupArchiveCompressState(archive.ID, "", false, 0);
    return {};
}
