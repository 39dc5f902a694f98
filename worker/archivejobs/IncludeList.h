#pragma once

#include "util/FileDescriptor.h"

#include <string>

// The include list that tells zip which files of an archive folder to pack: one name a line, each ended by
// a line feed. It lies on a backup disk for the time of one compression under a name of its own,
// "include.lst." and random letters, that is created new: nothing placed in the folder beforehand (a link,
// a pipe, another file) is ever opened or overwritten. The list goes again with this object.
class TIncludeList {
public:
    // sFolder ends in "/".
    explicit TIncludeList(const std::string& sFolder);
    ~TIncludeList();
    TIncludeList(const TIncludeList&) = delete;
    TIncludeList& operator=(const TIncludeList&) = delete;

    // False when no list could be made in the folder (it is missing or cannot be written).
    bool Created() const { return !m_path.empty(); }
    // The list's file name in the folder, as zip is told it.
    std::string Name() const;
    // Appends sLine and a line feed; false when the list could not take them.
    bool WriteLine(const std::string& sLine);
    // Removes the list now; nothing is written to it afterwards.
    void Remove();

private:
    std::string m_path;
    TFileDescriptor m_fd;
};
