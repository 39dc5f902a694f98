#pragma once

#include "db/BackupArchiveRecord.h"
#include "util/FileDescriptor.h"
#include "worker/jobrecord/JobWorker.h"

#include <string>

// The new bundle folder a restore writes into. It is made with the rights of the user the worker acts for,
// so it belongs to that user from the start, never reached through a link, and held by descriptor: the
// restored files are written through it, so a folder swapped in its place afterwards cannot redirect them.
class TRestoreFolder {
public:
    bool Created() const { return m_fd.IsOpen(); }
    // Without a trailing "/"; empty when no folder could be made.
    const std::string& Path() const { return m_path; }
    // " - backup " + the backup date, with " (k)" when the name is numbered; empty without a folder.
    const std::string& Suffix() const { return m_suffix; }
    const TFileDescriptor& Descriptor() const { return m_fd; }
    // Removes the folder when nothing was restored into it and it is still the one made; a restore that
    // failed before its first file leaves no folder of its own.
    void RemoveIfEmpty() const;

private:
    friend TRestoreFolder createRestoreFolderName(const TjobWorker& job, const TBackupArchiveRecord& archive);
    std::string m_path;
    std::string m_suffix;
    TFileDescriptor m_parent;
    TFileDescriptor m_fd;
};

// The last element of a bundle path without ".vmwarevm" (any case).
std::string VMPackageName(const std::string& sPath);

// Makes "<chosen folder>/<package> - backup <date>.vmwarevm", or the first free name numbered " (k)".
TRestoreFolder createRestoreFolderName(const TjobWorker& job, const TBackupArchiveRecord& archive);
