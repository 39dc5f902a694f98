/*
 * Builds an archive on disk and in the database as a backup would: WriteSampleArchive writes every
 * file under a folder named by volume, bundle folder and start time, adds the archive as running
 * with one row per file holding size and MD5, marks it finished, then writes the job metadata in
 * the version asked. The spec builders fill TSampleArchiveSpec from a sample machine or from small
 * fixed contents, and LaterBackup moves the start so the folder differs.
 */
#include "tests/support/SampleArchive.h"

#include "tests/support/TestSupport.h"

#include "copy/Md5Digest.h"
#include "db/AppDBArchive.h"
#include "db/AppDBVirtualMachines.h"
#include "metadata/JobMetaDataReader.h"
#include "types/SnapshotName.h"
#include "util/DateTime.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

const std::string cSnapshotFolder = "backupSnapshot/";

// The name a backup stores a file under: ".vmx" becomes ".tvx", the folder part is kept.
std::string StoredName(const std::string& sRowName) {
    // Only the extension's case is ignored: "a/B.VMX" becomes "a/B.tvx", other names stay
    // unchanged.
    const std::string ext = ExtractFileExt(sRowName);
    if (LowerCase(ext) != ".vmx")
        return sRowName;
    return sRowName.substr(0, sRowName.size() - ext.size()) + ".tvx";
}

TDateTime BackupStart(const TSampleArchiveSpec& spec) {
    const auto start = ISOToDateTime(spec.sBackupDateTime);
    if (!start)
        throw std::invalid_argument("not a date-time: " + spec.sBackupDateTime);
    return *start;
}

void WriteOldMetaData(const std::string& sFolder, const TSampleArchiveSpec& spec,
                      const TBackupArchiveDetailList& rows) {
    // Versions other than "1.2" get this text: a [Job] section with the job's settings and file
    // count, and a [VM] section with Name, Size and md5sum keys per row, prefixed "file" plus the
    // row's ID.
    std::string text = "[Job]\nconfig.version=" + spec.sMetaDataVersion +
                       "\njobType=Backup\nhotBackup=" + (spec.bHotBackup ? "true" : "false") +
                       "\nsourcePath=" + ExtractFilePath(spec.sVmx) + "\nvmx=" + spec.sVmx +
                       "\nstartDate=" + spec.sBackupDateTime +
                       "\nnotes=\nfiles.Count=" + std::to_string(rows.size()) + "\n\n[VM]\n";
    for (const TBackupArchiveDetailRecord& row : rows) {
        const std::string key = "file" + std::to_string(row.ID);
        text += key + ".Name=" + row.FileName + "\n" + key + ".Size=" + std::to_string(row.FileSize) + "\n" +
                key + ".md5sum=" + row.Hash + "\n";
    }
    WriteFileText(sFolder + "job.metadata", text + "\n");
}

bool IsSnapshotSetFile(const std::string& sName) {
    const std::string ext = LowerCase(ExtractFileExt(sName));
    return ext == ".vmx" || ext == ".vmsd" || ext == ".vmsn" || ext == ".vmem";
}

std::string RandomBytes(size_t iSize, unsigned iSeed) {
    // A seeded mt19937 gives the same bytes for the same size and seed; only the low byte of each
    // draw is kept.
    std::mt19937 engine(iSeed);
    std::string bytes(iSize, '\0');
    for (char& c : bytes)
        c = static_cast<char>(engine() & 0xFF);
    return bytes;
}

std::string MachineName(const std::string& sVmx) {
    const std::string name = ExtractFileName(sVmx);
    // "/vms/web/web.vmx" gives "web".
    return name.substr(0, name.size() - ExtractFileExt(name).size());
}

} // namespace

std::string TSampleArchive::StoredPath(const std::string& sRowName) const {
    return sFolder + StoredName(sRowName);
}

std::vector<std::string> TSampleArchive::RowsNotMatchingTheirFiles() const {
    std::vector<std::string> names;
    for (const TBackupArchiveDetailRecord& row : TAppDB::BackupArchiveDetailsList(ArchiveID))
        if (row.Hash.empty() || Md5OfFile(StoredPath(row.FileName)) != row.Hash)
            names.push_back(row.FileName);
    return names;
}

TSampleArchive WriteSampleArchive(const TSampleArchiveSpec& spec) {
    const TDateTime start = BackupStart(spec);
    TSampleArchive archive;
    // The first 19 characters are the date and the time to the second; with colons turned to
    // dashes, "2024-05-17T09:30:00.000" names the folder "2024-05-17T09-30-00", so starts
    // differing only in milliseconds share a folder.
    std::string stamp = spec.sBackupDateTime.substr(0, 19);
    std::replace(stamp.begin(), stamp.end(), ':', '-');
    // The bundle is the name of the folder holding the .vmx: "web" for "/vms/web/web.vmx".
    const fs::path bundle = fs::path(spec.sVmx).parent_path().filename();
    archive.sFolder = spec.sVolume + "/Tolvane/Archive/host/" + bundle.string() + "/OnDemand/" + stamp + "/";
    fs::create_directories(archive.sFolder);
    archive.rows = spec.files;
    if (!spec.snapshotFiles.empty())
        fs::create_directories(archive.sFolder + cSnapshotFolder);
    // Snapshot rows follow the bundle's rows and carry the "backupSnapshot/" prefix, so they are
    // stored in that subfolder and get the later row numbers.
    for (const auto& [name, bytes] : spec.snapshotFiles)
        archive.rows.emplace_back(cSnapshotFolder + name, bytes);
    uint64_t total = 0;
    for (const auto& [name, bytes] : archive.rows) {
        WriteFileText(archive.StoredPath(name), bytes);
        total += bytes.size();
    }
    // The machine is added only when the database does not know its .vmx, so repeated archives of
    // one machine share its row.
    if (TAppDB::VMIDforVirtualMachineVmx(spec.sVmx) <= 0)
        TAppDB::AddVirtualMachine("uuid " + spec.sVmx, spec.sVmx, ExtractFileName(spec.sVmx), false);
    // The archive starts as running with the total of bytes written and is set to success only
    // after all its file rows are in.
    archive.ArchiveID = TAppDB::AddBackupArchive(spec.sVmx, 0, bsRunning, spec.sVolume, archive.sFolder,
                                                 stOnDemand, total, start);
    if (archive.ArchiveID <= 0)
        throw std::runtime_error("the machine " + spec.sVmx + " could not be added to the database");
    for (size_t i = 0; i < archive.rows.size(); ++i) {
        const std::string& name = archive.rows[i].first;
        // Row numbers start at 1 in the order of rows; the digest comes from the file as written,
        // not from the bytes in memory.
        TAppDB::AddFileToArchiveDetails(archive.ArchiveID, static_cast<int>(i + 1), name,
                                        archive.rows[i].second.size(), Md5OfFile(archive.StoredPath(name)));
    }
    TAppDB::UpdateBackupArchive(archive.ArchiveID, bsSuccess, Now(), "Finished");
    if (spec.sMetaDataVersion == "1.2") {
        const std::string failure = TJobMetaDataReader::createBackupMetaData(
            {archive.ArchiveID, archive.sFolder, spec.sVmx, jtOnDemand, spec.bHotBackup, start});
        // An archive without file rows gets no file, as the backup would leave it.
        if (!failure.empty() && !archive.rows.empty())
            throw std::runtime_error(failure);
    } else if (!spec.sMetaDataVersion.empty()) {
        WriteOldMetaData(archive.sFolder, spec, TAppDB::BackupArchiveDetailsList(archive.ArchiveID));
    }
    return archive;
}

TSampleArchiveSpec LaterBackup(TSampleArchiveSpec spec, int iDays) {
    spec.sBackupDateTime = DateTimeToISO(IncDay(BackupStart(spec), iDays));
    return spec;
}

TSampleArchiveSpec ShutDownArchiveSpec(const TSampleMachine& vm, const std::string& sVolume,
                                       const std::string& sVmx) {
    TSampleArchiveSpec spec;
    spec.sVolume = sVolume;
    spec.sVmx = sVmx;
    spec.files = vm.Files();
    return spec;
}

TSampleArchiveSpec HotBackupArchiveSpec(const TSampleMachine& vm, const std::string& sVolume,
                                        const std::string& sVmx, TSampleMachine& afterSnapshot) {
    TSampleArchiveSpec spec = ShutDownArchiveSpec(vm, sVolume, sVmx);
    spec.bHotBackup = true;
    // The snapshot is taken on the copy, so vm is left unchanged; of the snapshot's files only
    // .vmx, .vmsd, .vmsn and .vmem ones go to snapshotFiles.
    afterSnapshot = vm;
    afterSnapshot.TakeSnapshot(cTemporarySnapshotName, true);
    for (const auto& file : afterSnapshot.Files())
        if (IsSnapshotSetFile(file.first))
            spec.snapshotFiles.push_back(file);
    return spec;
}

TSampleArchiveSpec ColdArchiveSpec(const std::string& sVolume, const std::string& sVmx, size_t iDiskSize) {
    const std::string machine = MachineName(sVmx);
    TSampleArchiveSpec spec;
    spec.sVolume = sVolume;
    spec.sVmx = sVmx;
    spec.files = {{machine + ".vmx", "displayName = \"" + machine + "\"\nscsi0:0.fileName = \"disk.vmdk\"\n"},
                  {"disk.vmdk", "# Disk DescriptorFile\nRW 8192 SPARSE \"disk-s001.vmdk\"\n"},
                  {"disk-s001.vmdk", RandomBytes(iDiskSize, 1)}};
    return spec;
}

TSampleArchiveSpec HotArchiveSpec(const std::string& sVolume, const std::string& sVmx) {
    const std::string machine = MachineName(sVmx);
    TSampleArchiveSpec spec = ColdArchiveSpec(sVolume, sVmx);
    spec.bHotBackup = true;
    spec.snapshotFiles = {{machine + ".vmx", "displayName = \"" + machine + "\"\n"},
                          {machine + ".vmsd", "snapshot0.uid = \"1\"\n"},
                          {machine + "-Snapshot1.vmem", RandomBytes(2048, 2)}};
    return spec;
}
