#pragma once

#include <string>
#include <vector>

// A file of a sample archive: the name its file row holds and the file's bytes.
struct TArchiveFixtureFile {
    std::string sRowName;
    std::string sContent;
};

// The files a backup leaves for a shut-down machine: its configuration (a ".vmx" row), a disk descriptor
// and a disk of iDiskSize pseudo-random bytes, which zip cannot shrink.
std::vector<TArchiveFixtureFile> ColdArchiveFiles(const std::string& sMachine, size_t iDiskSize = 4096);
// The same for a running machine, with the snapshot's files under "backupSnapshot/".
std::vector<TArchiveFixtureFile> HotArchiveFiles(const std::string& sMachine);

// An archive as a backup leaves it, made in an open database: the machine's row (added when missing), the
// folder "<volume>/Tolvane/Archive/host/001/OnDemand/<slot>/" with every file under its stored name (".tvx"
// for a ".vmx" row) and, unless told otherwise, "job.metadata"; the BackupArchive row with status 1 and one
// BackupArchiveDetails row per file with its size and MD5 digest.
class TArchiveFixture {
public:
    TArchiveFixture(const std::string& sVolume, const std::string& sVmx,
                   const std::vector<TArchiveFixtureFile>& files, const std::string& sSlot = "01",
                   bool bJobMetaData = true);

    int ID() const { return m_id; }
    const std::string& Folder() const { return m_folder; }
    const std::vector<TArchiveFixtureFile>& Files() const { return m_files; }
    // The file of a row, under its stored name.
    std::string StoredPath(const std::string& sRowName) const;
    // The rows whose file is missing or does not have the digest the row records.
    std::vector<std::string> RowsNotMatchingTheirFiles() const;

private:
    int m_id = -1;
    std::string m_folder;
    std::vector<TArchiveFixtureFile> m_files;
};

// A file that cannot be deleted, not even by root, while the object lives; Set() is false where the file
// system cannot mark it so.
class TUndeletableFile {
public:
    explicit TUndeletableFile(const std::string& sPath) : m_path(sPath) {}
    ~TUndeletableFile();
    TUndeletableFile(const TUndeletableFile&) = delete;
    TUndeletableFile& operator=(const TUndeletableFile&) = delete;
    bool Set();

private:
    bool Flag(bool bOn) const;
    std::string m_path;
    bool m_set = false;
};
