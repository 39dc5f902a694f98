#pragma once

#include <string>

// The import of the archives that an earlier installation left on a backup disk: machines, archive rows
// with the status Imported, their file rows, notes, compression state and activity-log rows.

// "A total of " + n + " backups has been discovered." ("have" from 2 on).
std::string DiscoveredBackupsMessage(int n);

// Takes the bytes of "job.metadata" out of the zip file sZipName of the archive folder sFolder, into memory
// only. True when it failed: no such zip file (or a link in its place), no such member, a member that is
// not a plain file (a link member is never followed), a member larger than a metadata file may be (as the
// zip states it, or as it comes out, whatever the zip states), or unzip failed.
bool UnZipJobMetaData(const std::string& sFolder, const std::string& sZipName, std::string& sBytes);

// Walks "<mount point>/Tolvane/Archive/": host folders (left out when the host had no identifier), machine
// folders with "vminfo.metadata", type folders, and the archive folders below them (for scheduled types
// the rotation slots of each schedule folder). Each archive is added with its file rows in one
// transaction, unless it is recorded already (same machine, start within a second). Nothing on the disk is
// written and no link on it is followed. Returns the number of archives added.
int DiscoverBackupsAtMountPoint(const std::string& sMountPoint);
