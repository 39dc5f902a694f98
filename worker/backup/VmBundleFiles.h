#pragma once

#include <string>
#include <vector>

// Which files of a machine's bundle folder a backup copies. Only the top level of the folder counts:
// sub-folders (such as the lock folders of a running machine) are never entered.

// Plain file names of the bundle folder, without a folder part, in listing order.
using TVMFileList = std::vector<std::string>;

// The files a backup copies: every plain file whose name holds a ".", except another machine's .vmx (one
// that cannot be told from sVmx is kept), the Finder's ".ds_store", lock files (".lck") and ".metadata"
// files. Empty when sVmx has no folder part.
TVMFileList EnumerateVMFiles(const std::string& sVmx);
// The plain files of the bundle folder that match sPattern (fnmatch, no flags) and are not in files
// (by exact name: a name in another letter case is another file here).
TVMFileList AddNewVMFiles(const TVMFileList& files, const std::string& sVmx, const std::string& sPattern);
// The configuration files of files, then the ".vmsn" and then the ".vmem" files that are new since files
// was taken: after a snapshot, the files that hold its saved state.
TVMFileList enumerateSnapshotFiles(const TVMFileList& files, const std::string& sVmx);

// A configuration file (".vmx", ".vmxf", ".nvram", ".vmsd", ".plist", any case), copied before the
// snapshot and again after it.
bool IsPreBackupFile(const std::string& sName);
// A ".vmem" file that the running machine holds open: a folder of its path followed by ".lck" exists.
bool IsMemoryBackedFile(const std::string& sPath);

// The first entry of the bundle folder that ends in ".lck": VMware Fusion keeps such locks (of the .vmx,
// the memory file, the disks) while the machine runs. Empty when there is none.
std::string FindMachineLock(const std::string& sVmx);
