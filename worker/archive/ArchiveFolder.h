#pragma once

#include "util/FileDescriptor.h"
#include "util/FileIoSeam.h"
#include "util/NoFollow.h"

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <vector>

// An archive folder held by descriptor from the moment a job takes it up: opened without following a link
// in its place, and every entry in it or in a sub-folder of it ("backupSnapshot/") looked at, opened and
// removed through descriptors, never by its path again, so a folder swapped for a link after the checks
// cannot redirect the job. Names are stored names: "name" or "folder/name".
class TArchiveFolder {
public:
    // sFolder is the folder's path (a trailing "/" is allowed); links in the folders above it are followed.
    explicit TArchiveFolder(const std::string& sFolder);

    bool IsOpen() const { return m_fd.IsOpen(); }
    // Nothing at all at the folder's path: every name is missing and there is nothing to remove.
    bool IsMissing() const { return m_bMissing; }
    // With a trailing "/", for log lines and the tools that run in the folder.
    const std::string& Path() const { return m_path; }

    TEntryKind Kind(const std::string& sName) const;
    // The size of the entry at the name; 0 when there is none.
    uint64_t Size(const std::string& sName) const;
    // The regular file at the name opened for reading, with its status in st; nothing open for anything
    // else (a link, a folder, a pipe that would block).
    [[nodiscard]] TFileDescriptor OpenRegularFile(const std::string& sName, struct stat& st) const;
    // Removes the entry at the name, a link as a link, through the seam's unlinkat when it has one; true
    // when nothing is left there.
    bool Remove(const std::string& sName, const TFileIoSeam* pSeam = nullptr) const;
    // Removes the sub-folder at the name with everything in it; anything else there is removed as itself.
    // Why something stayed; empty when nothing is left at the name.
    std::string RemoveTree(const std::string& sName) const;
    // The names of the entries in the folder itself; none when it cannot be read.
    std::vector<std::string> Names() const;
    // Makes a new sub-folder of the name (mode 700: only the user reads what is in the making); false when
    // anything is at the name already or it cannot be made.
    bool MakeFolder(const std::string& sName) const;
    // Removes the folder itself when it is empty and still the one held; true when it is gone.
    bool RemoveFolder() const;

private:
    // The folder that holds the name's last element, opened through the held descriptor.
    struct TPlace {
        const TFileDescriptor* held = nullptr;
        TFileDescriptor sub; // the sub-folder opened on the way, when the name has one
        bool bInSub = false;
        std::string leaf;
        int error = 0; // why the folder could not be reached
        const TFileDescriptor& Folder() const { return bInSub ? sub : *held; }
    };
    TPlace Place(const std::string& sName) const;

    std::string m_path;
    std::string m_name;
    TFileDescriptor m_parent;
    TFileDescriptor m_fd;
    bool m_bMissing = false;
};
