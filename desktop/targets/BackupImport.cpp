/*
 * Imports backups found on a mounted disk into the application database.
 * DiscoverBackupsAtMountPoint makes one TBackupImport, whose Run walks the tree by host, machine,
 * type, backup and, for scheduled types, rotation slot. Each machine is registered from its
 * metadata file, and each archive from its job.metadata. That job.metadata comes from the
 * compression zip when the folder holds one, checked and unpacked into memory by UnZipJobMetaData,
 * and from the plain file otherwise. Each archive is written in its own transaction and counted
 * only once committed.
 */
#include "desktop/targets/BackupImport.h"

#include "archive/ArchivePaths.h"
#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBLog.h"
#include "db/AppDBVirtualMachines.h"
#include "db/DbTransaction.h"
#include "db/StatusCodes.h"
#include "desktop/targets/ArchiveFolders.h"
#include "ini/FileSizeLimits.h"
#include "log/LogWriter.h"
#include "metadata/JobMetaDataReader.h"
#include "process/ProcessSettings.h"
#include "shell/Shell.h"
#include "shell/ToolWrappers.h"
#include "shell/ZipListing.h"
#include "types/SharedTypes.h"
#include "util/DateTime.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"

#include <algorithm>
#include <optional>
#include <sys/stat.h>

namespace {

const char* const cJobMetaData = "job.metadata";

// The zip file a compression leaves in the archive folder: the .vmx's name with ".zip".
std::string ZipNameOf(const std::string& sVmx) {
    // Example: "/vms/Win 10.vmx" gives "Win 10.zip". Only the text from the last dot goes, and a
    // name without a dot just gets ".zip".
    std::string name = ExtractFileName(sVmx);
    if (const auto dot = name.rfind('.'); dot != std::string::npos)
        name.erase(dot);
    return name + ".zip";
}

void LogPassedOver(const std::string& sFolder, const std::string& sReason) {
    WriteAppLogLine("Archive " + StripLineBreaks(sFolder) + " passed over: " + sReason);
}

class TBackupImport {
public:
    explicit TBackupImport(std::string sMountPoint) : m_mountPoint(std::move(sMountPoint)) {}

    int Run() {
        const std::string root = ArchiveTreeRoot(m_mountPoint);
        // Unless both the "Tolvane" folder and the archive root are real folders, there is nothing
        // to import and the count is 0.
        if (!IsRealFolder(IncludeTrailingPathDelimiter(m_mountPoint) + "Tolvane") || !IsRealFolder(root))
            return 0;
        for (const std::string& host : EnumerateHostFolders(root)) {
            const std::string hostFolder = root + host + "/";
            // A host without an identifier puts its machine folders straight into the archive root.
            if (IsRealFile(hostFolder + "vminfo.metadata")) {
                ImportMachine(hostFolder);
                continue;
            }
            for (const std::string& machine : EnumerateVMBuckets(hostFolder))
                ImportMachine(hostFolder + machine + "/");
        }
        return m_count;
    }

private:
    void ImportMachine(const std::string& sMachineFolder) {
        const TVMRecord info = readVMInfo(sMachineFolder);
        // A machine whose metadata gives no .vmx is skipped. So is one that the lookup after the
        // add cannot find, which it reports as -1.
        if (info.Vmx.empty())
            return;
        TAppDB::AddVirtualMachine(info.UUIDBios, info.Vmx, info.Name, false);
        const int vmid = TAppDB::VMIDforVirtualMachineVmx(info.Vmx);
        if (vmid == -1)
            return;
        for (const std::string& type : EnumerateBackupTypes(sMachineFolder)) {
            const std::string typeFolder = sMachineFolder + type + "/";
            // A type folder with an unknown name gives 0 and its backups are still imported with
            // that type.
            const int kind = StringToBackupType(type);
            for (const std::string& backup : EnumerateBackups(typeFolder)) {
                const std::string folder = typeFolder + backup + "/";
                ImportArchive(folder, kind, info, vmid);
                // Scheduled archives lie one level deeper, in the rotation slots of their schedule.
                if (kind >= stDate && kind <= stDayOfYear)
                    for (const std::string& slot : EnumerateBackups(folder))
                        ImportArchive(folder + slot + "/", kind, info, vmid);
            }
        }
    }

    // The bytes of the archive's "job.metadata": from its zip file when the folder holds one, else the
    // plain file. False when there is none to read.
    static bool TakeJobMetaData(const std::string& sFolder, const std::string& sZipName, std::string& sBytes,
                                bool& bExtracted) {
        struct stat st {};
        // With no zip at all, the plain job.metadata is read instead. A zip that exists but is a
        // link or other non-file is refused without that fallback.
        if (::lstat((sFolder + sZipName).c_str(), &st) != 0)
            return ReadDiskFile(sFolder + cJobMetaData, sBytes, cMaxJobMetaDataBytes);
        if (!S_ISREG(st.st_mode)) {
            LogPassedOver(sFolder,
                          sZipName + " is not a plain file; links on a backup disk are not followed.");
            return false;
        }
        // UnZipJobMetaData returns false only when it filled sBytes with the whole member, so
        // bExtracted is true just then. A failed unpack returns false here without trying the
        // plain file.
        bExtracted = !UnZipJobMetaData(sFolder, sZipName, sBytes);
        return bExtracted;
    }

    void ImportArchive(const std::string& sFolder, int iType, const TVMRecord& info, int vmid) {
        const std::string zipName = ZipNameOf(info.Vmx);
        std::string bytes;
        bool extracted = false;
        if (!TakeJobMetaData(sFolder, zipName, bytes, extracted))
            return;
        const TJobMetaData md = TJobMetaDataReader::ReadFromText(bytes, sFolder + cJobMetaData);
        // The reader counts listed files that lie outside the folder; any one of them refuses the
        // whole archive.
        if (md.nUnsafeFiles > 0)
            return LogPassedOver(sFolder, "its job.metadata names files outside the archive folder.");
        // An unreadable start date refuses the archive, since both the duplicate check and the new
        // record need it.
        const std::optional<TDateTime> start = ISOToDateTime(md.startDate);
        if (!start)
            return LogPassedOver(sFolder, "its job.metadata has no readable start date.");

        // The archive shows in the archive window whole or not at all.
        TDbTransaction transaction(TAppDB::Connection(), TDbTransaction::tkWrite);
        // Known by its folder or, when the disk was mounted elsewhere or the archive moved, by its machine
        // and exact start: two archives of one machine may begin within the same second.
        if (TAppDB::findArchiveIDforTargetPath(sFolder) != -1 ||
            TAppDB::findArchiveIDforVMIDandStartTime(vmid, *start) != -1)
            return;
        // Reached only when neither lookup found the archive; a duplicate returned above without
        // Commit and was not counted. A negative id likewise ends this archive uncommitted.
        const int id = TAppDB::AddBackupArchive(info.Vmx, 0, bsImported, m_mountPoint, sFolder, iType,
                                                md.TotalSize, *start);
        if (id < 0)
            return;
        TAppDB::WriteLog(info.Vmx, bpDiscovered, bsSuccess, llSummary, "backup for VM " + info.Name);
        // Lines are numbered from 1 in the order of md.Files, and each number goes both to the
        // archive detail and to its log line.
        int line = 0;
        for (const TJobFile& file : md.Files) {
            ++line;
            TAppDB::AddFileToArchiveDetails(id, line, file.Name, file.Size, file.Hash);
            TAppDB::WriteLog(info.Vmx, bpDiscovered, bsSuccess, llDetail,
                             "file " + std::to_string(line) + " " + file.Name);
        }
        TAppDB::updateBackupArchiveComments(id, md.notes);
        // The compression state is recorded only when job.metadata came out of the zip, together
        // with the zip's size on disk.
        if (extracted)
            TAppDB::updateBackupArchiveCompressState(id, zipName, true,
                                                     static_cast<uint64_t>(getFileSize(sFolder + zipName)));
        transaction.Commit();
        // Counted only after the commit, so Run returns archives actually written.
        ++m_count;
    }

    std::string m_mountPoint;
    int m_count = 0;
};

} // namespace

std::string DiscoveredBackupsMessage(int n) {
    // Example: 1 gives "A total of 1 backups has been discovered."; 0 also takes "has", and only 2
    // or more take "have".
    return "A total of " + std::to_string(n) + " backups " + (n >= 2 ? "have" : "has") + " been discovered.";
}

// Returns false only when sBytes holds the whole job.metadata member; every other outcome returns
// true. A zip holding an unusable member gets a log line, while a missing zip, a failed listing or
// an absent member does not.
bool UnZipJobMetaData(const std::string& sFolder, const std::string& sZipName, std::string& sBytes) {
    sBytes.clear();
    const std::string folder = IncludeTrailingPathDelimiter(sFolder);
    if (!IsRealFile(folder + sZipName))
        return true;
    // What the zip says of the member is looked at before anything is unpacked.
    const std::optional<TZipListing> listing = ListZipMembers(folder, sZipName);
    if (!listing)
        return true;
    // A job.metadata listed among the zip's entries that are not plain files is refused before
    // anything is unpacked.
    if (std::find(listing->others.begin(), listing->others.end(), cJobMetaData) != listing->others.end()) {
        LogPassedOver(folder, "the job.metadata in " + sZipName + " is not a plain file.");
        return true;
    }
    const auto member = listing->files.find(cJobMetaData);
    if (member == listing->files.end())
        return true;
    const std::string tooLarge = "the job.metadata in " + sZipName + " holds more than " +
                                 std::to_string(cMaxJobMetaDataBytes) + " bytes.";
    // The size the listing claims is checked first, so a member declared oversized is never
    // unpacked.
    if (member->second > cMaxJobMetaDataBytes) {
        LogPassedOver(folder, tooLarge);
        return true;
    }
    // Unpacked into memory only, and stopped at the limit whatever the zip claims.
    const int status = runUnZipToMemory(cJobMetaData, sZipName, folder, cMaxJobMetaDataBytes, sBytes);
    // cOutputPastLimit means the unpacked output reached the cap, and it gets the same too-large
    // text.
    if (status == cOutputPastLimit) {
        LogPassedOver(folder, tooLarge);
        return true;
    }
    // A nonzero status or a size mismatch, for example 200 bytes listed and 150 unpacked, counts
    // as incomplete, and the partial bytes are cleared.
    if (status != 0 || sBytes.size() != member->second) {
        LogPassedOver(folder, "the job.metadata in " + sZipName + " could not be unpacked whole.");
        sBytes.clear();
        return true;
    }
    return false;
}

int DiscoverBackupsAtMountPoint(const std::string& sMountPoint) {
    // Each call uses a fresh object, so the count starts at 0 every time.
    return TBackupImport(sMountPoint).Run();
}
