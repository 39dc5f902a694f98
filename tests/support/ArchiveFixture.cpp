/*
 * Builds sample backup archives, both as files on disk and as rows in the database, and a guard
 * that sets and clears a file's immutable flag. The constructor writes each file under its stored
 * name and records a details row with its size and MD5, numbered from 1 in list order. StoredPath
 * maps a row name back to its file, so RowsNotMatchingTheirFiles can recompute each digest and
 * compare it with the rows. TUndeletableFile sets the flag in Set and clears it in its destructor
 * only when Set succeeded.
 */
#include "ArchiveFixture.h"

#include "TestSupport.h"

#include "copy/Md5Digest.h"
#include "db/AppDBArchive.h"
#include "db/AppDBVirtualMachines.h"
#include "util/FileSystem.h"

#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <random>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// A fixed seed gives the same bytes on every run, so the cold disk (seed 1) and the snapshot
// memory (seed 2) are reproducible; only the low byte of each 32-bit draw is kept.
std::string RandomBytes(size_t iSize, unsigned iSeed) {
    std::mt19937 engine(iSeed);
    std::string bytes(iSize, '\0');
    for (char& c : bytes)
        c = static_cast<char>(engine() & 0xFF);
    return bytes;
}

// Only ".vmx" names are renamed: the folder part stays and the file name comes from
// TAppDB::ShortTvxFromVmx, so "backupSnapshot/m.vmx" keeps "backupSnapshot/". "disk.vmdk" passes
// through unchanged.
std::string StoredName(const std::string& sRowName) {
    if (!sRowName.ends_with(".vmx"))
        return sRowName;
    return ExtractFilePath(sRowName) + TAppDB::ShortTvxFromVmx(sRowName);
}

} // namespace

std::vector<TArchiveFixtureFile> ColdArchiveFiles(const std::string& sMachine, size_t iDiskSize) {
    // The configuration names "disk.vmdk" and the descriptor names "disk-s001.vmdk", so the three
    // files refer to one another.
    return {{sMachine + ".vmx", "displayName = \"" + sMachine + "\"\nscsi0:0.fileName = \"disk.vmdk\"\n"},
            {"disk.vmdk", "# Disk DescriptorFile\nRW 8192 SPARSE \"disk-s001.vmdk\"\n"},
            {"disk-s001.vmdk", RandomBytes(iDiskSize, 1)}};
}

std::vector<TArchiveFixtureFile> HotArchiveFiles(const std::string& sMachine) {
    // The snapshot rows are appended after the cold ones, so the cold files come first in row
    // order.
    std::vector<TArchiveFixtureFile> files = ColdArchiveFiles(sMachine);
    files.push_back({"backupSnapshot/" + sMachine + ".vmx", "displayName = \"" + sMachine + "\"\n"});
    files.push_back({"backupSnapshot/" + sMachine + ".vmsd", "snapshot0.uid = \"1\"\n"});
    files.push_back({"backupSnapshot/" + sMachine + "-Snapshot1.vmem", RandomBytes(2048, 2)});
    return files;
}

TArchiveFixture::TArchiveFixture(const std::string& sVolume, const std::string& sVmx,
                               const std::vector<TArchiveFixtureFile>& files, const std::string& sSlot,
                               bool bJobMetaData)
    : m_folder(IncludeTrailingPathDelimiter(sVolume) + "Tolvane/Archive/host/001/OnDemand/" + sSlot + "/"),
      m_files(files) {
    // A result of zero or below counts as missing, so several fixtures can share one vmx without
    // adding its machine twice.
    if (TAppDB::VMIDforVirtualMachineVmx(sVmx) <= 0)
        TAppDB::AddVirtualMachine("uuid " + sVmx, sVmx, ExtractFileName(sVmx), false);
    std::filesystem::create_directories(m_folder);
    // The archive row is made before the loop because each details row needs m_id.
    m_id = TAppDB::AddBackupArchive(sVmx, 0, 1, sVolume, m_folder, 5, 0, Now());
    int line = 0;
    for (const TArchiveFixtureFile& file : files) {
        const std::string path = StoredPath(file.sRowName);
        std::filesystem::create_directories(ExtractFilePath(path));
        WriteFileText(path, file.sContent);
        // The pre-increment numbers rows from 1. The digest is taken from the written file, not
        // from the string, so it reflects what is on disk.
        TAppDB::AddFileToArchiveDetails(m_id, ++line, file.sRowName, file.sContent.size(), Md5OfFile(path));
    }
    // job.metadata is written after the rows, so it gets no details row of its own.
    if (bJobMetaData)
        WriteFileText(m_folder + "job.metadata",
                      "[Job]\nVersion=1.2\nJobType=Backup\n\n[VM]\nVmx=" + sVmx + "\n");
}

std::string TArchiveFixture::StoredPath(const std::string& sRowName) const {
    return m_folder + StoredName(sRowName);
}

std::vector<std::string> TArchiveFixture::RowsNotMatchingTheirFiles() const {
    std::vector<std::string> rows;
    // A row counts when its Hash is empty or differs from the digest of the file now at
    // StoredPath. Files in the folder that have no row are never checked.
    for (const TBackupArchiveDetailRecord& line : TAppDB::BackupArchiveDetailsList(m_id))
        if (line.Hash.empty() || Md5OfFile(StoredPath(line.FileName)) != line.Hash)
            rows.push_back(line.FileName);
    return rows;
}

TUndeletableFile::~TUndeletableFile() {
    // The flag is cleared only when Set succeeded, so a guard that never set it leaves the file's
    // flags alone.
    if (m_set)
        Flag(false);
}

bool TUndeletableFile::Set() {
    m_set = Flag(true);
    return m_set;
}

bool TUndeletableFile::Flag(bool bOn) const {
    // A read-only open is enough for the flag ioctls, and it opens a folder as well as a file.
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    // The current flags are read first so that only the immutable bit changes. Setting it needs
    // the CAP_LINUX_IMMUTABLE capability; without it the second ioctl fails and the result is
    // false.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = bOn ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}
