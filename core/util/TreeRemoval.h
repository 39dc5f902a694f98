#pragma once

#include "util/FileDescriptor.h"

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Removal in places that users or backup disks control: no link is ever followed (a link is removed as a
// link, never its target), no other file system is entered, and a folder that must belong to a given user is
// left alone otherwise. Something that is not there counts as removed.

// The reason the removal failed; empty when it succeeded.
using TRemovalError = std::string;

// Deletes the file (or link) sPath; a folder there is not deleted.
TRemovalError DeleteFileNoFollow(const std::string& sPath);

// Deletes sRelative below the folder sAnchor with everything in it. The anchor is trusted as it stands;
// every name of sRelative ("Library/Application Support/Tolvane") is opened without following a link, so
// a link on the way refuses the removal and a link at the end is removed as a link. Every folder on the
// way must lie on the anchor's mount, so a mount on the way (a bind mount of another folder) refuses it
// too. With owner, a folder at the end that belongs to anyone else is refused.
TRemovalError DeleteTreeNoFollow(const std::string& sAnchor, const std::string& sRelative,
                                 std::optional<uid_t> owner = std::nullopt);
// The same for a folder whose parent is trusted: the anchor is its parent.
TRemovalError DeleteTreeNoFollow(const std::string& sPath);

// Deletes the entry sName of an open folder with everything in it (a link as a link); sShown names it in
// the error.
TRemovalError RemoveTreeAt(const TFileDescriptor& folder, const std::string& sName,
                           const std::string& sShown);

// The names in an open folder, "." and ".." left out; the folder stays open. Why it could not be read goes
// into error (sPath names it there) unless error holds a reason already.
std::vector<std::string> EntryNames(const TFileDescriptor& folder, const std::string& sPath,
                                    TRemovalError& error);

// Deletes the folder sName of the open folder parent only when it is empty and still the folder held (one
// put in its place since is not the caller's to remove); true when it is gone.
bool RemoveEmptyFolderAt(const TFileDescriptor& parent, const std::string& sName,
                         const TFileDescriptor& held);

// Deletes the folder sPath only when it is empty.
TRemovalError DeleteEmptyFolder(const std::string& sPath);
