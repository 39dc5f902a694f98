#pragma once

#include <string>

// The snapshot descriptor (.vmsd) of a machine restored from a hot backup with metadata of version 1.0:
// that backup copied the descriptor while the temporary snapshot existed, so the restored machine would
// list a snapshot that is not there. The repair drops that snapshot's lines and corrects the counts.
namespace TJobMetaDataReader {

// sFolder with "/" as needed + the .vmx's base name + ".vmsd"; empty without a base name.
std::string vmsdFileNameForVM(const std::string& sFolder, const std::string& sVmx);
// The descriptor names the temporary snapshot.
bool HasVmsdHotBackupRestoreBug(const std::string& sPath);
// Keeps a copy of the descriptor of the machine restored from sVmx into sRestorePath as ".vmsd.bak" and
// rewrites the descriptor without the temporary snapshot.
void PatchHotBackupVmsdBug(const std::string& sVmx, const std::string& sRestorePath);
// Writes sSource to sTarget without the lines that begin with sPrefix, with the snapshot count and the
// current snapshot corrected; nothing is written when no line begins with it.
void dropLastSnapshotfromvmsd(const std::string& sSource, const std::string& sTarget,
                              const std::string& sPrefix);

} // namespace TJobMetaDataReader
