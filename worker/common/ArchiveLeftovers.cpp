#include "worker/common/ArchiveLeftovers.h"

#include "db/AppDBArchive.h"
#include "log/LogWriter.h"
#include "worker/common/ArchiveFiles.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <sys/stat.h>

namespace {

// The letters a temporary name draws from: zip's mkstemp and our own atomic writes.
bool IsRandomPart(std::string_view sPart, size_t iLength) {
    return sPart.size() == iLength && std::all_of(sPart.begin(), sPart.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c));
           });
}

// A name that starts with sStem and ends in iLength random letters.
bool IsTemporaryOf(std::string_view sName, std::string_view sStem, size_t iLength) {
    return sName.starts_with(sStem) && IsRandomPart(sName.substr(sStem.size()), iLength);
}

// What an earlier release left in the archive folder itself: its include list ("include.lst", with a
// random part after a dot), zip's temporary file ("zi" and six letters, made with mode 600) and the
// temporary of a metadata file being rewritten.
bool IsEarlierLeftover(const TArchiveFolder& folder, std::string_view sName) {
    constexpr size_t cOwnRandom = 12;
    constexpr size_t cZipRandom = 6;
    if (sName == "include.lst" || IsTemporaryOf(sName, "include.lst.", cOwnRandom))
        return true;
    for (const char* metadata : cMetadataFileNames)
        if (IsTemporaryOf(sName, std::string(metadata) + ".", cOwnRandom))
            return true;
    if (!IsTemporaryOf(sName, "zi", cZipRandom))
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

} // namespace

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
    if (archive.bCompressed || archive.ZipFileName.empty() || IsStored(archive.ZipFileName, lines))
        return {};
    if (!RemoveNamedZip(folder, archive))
        return archive.ZipFileName;
    TAppDB::updateBackupArchiveCompressState(archive.ID, "", false, 0);
    return {};
}
