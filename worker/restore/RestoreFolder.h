#pragma once

#include "db/BackupArchiveRecord.h"
#include "types/JobWorker.h"
#include "util/FileDescriptor.h"

#include <string>
#include <sys/types.h>

// The new bundle folder a restore writes into. It is made by the worker itself and never reached through
// a link; it stays the worker's own while the files are written, so nothing can be placed in it meanwhile,
// and is handed to the desktop user at the end of the job (at the latest when this object goes).
class TRestoreFolder {
public:
    TRestoreFolder() = default;
    ~TRestoreFolder();
    TRestoreFolder(TRestoreFolder&& other) noexcept = default;
    TRestoreFolder& operator=(TRestoreFolder&& other) noexcept;

    bool Created() const { return m_fd.IsOpen(); }
    // Without a trailing "/"; empty when no folder could be made.
    const std::string& Path() const { return m_path; }
    // " - backup " + the backup date, with " (k)" when the name is numbered; empty without a folder.
    const std::string& Suffix() const { return m_suffix; }
    // Gives the folder to the user stored in the System row; once.
    void HandOver();

private:
    friend TRestoreFolder createRestoreFolderName(const TjobWorker& job, const TBackupArchiveRecord& archive);
    void Close() noexcept;
    std::string m_path;
    std::string m_suffix;
    std::string m_owner;
    TFileDescriptor m_fd;
    bool m_ownerKnown = false;
    bool m_handedOver = false;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
};

// The last element of a bundle path without ".vmwarevm" (any case).
std::string VMPackageName(const std::string& sPath);

// Makes "<chosen folder>/<package> - backup <date>.vmwarevm", or the first free name numbered " (k)".
TRestoreFolder createRestoreFolderName(const TjobWorker& job, const TBackupArchiveRecord& archive);
