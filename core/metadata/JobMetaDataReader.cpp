#include "metadata/JobMetaDataReader.h"

#include "archive/ArchivePaths.h"
#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBVirtualMachines.h"
#include "ini/IniFile.h"
#include "log/LogWriter.h"
#include "metadata/HotBackupRepair.h"
#include "types/JobTypeText.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"

namespace TJobMetaDataReader {

namespace {

const char* const cFileName = "job.metadata";

// "1.2" is 12000; anything that is not a plain decimal number is 0.
int64_t VersionNumber(const std::string& s) {
    const std::string t = Trim(s);
    const auto dot = t.find('.');
    const std::string whole = t.substr(0, dot);
    std::string fraction = dot == std::string::npos ? "" : t.substr(dot + 1);
    long long w = 0, f = 0;
    if (!TryStrToInt64(whole, w) || w < 0 || fraction.size() > 4 ||
        (!fraction.empty() && !TryStrToInt64(fraction, f)) || (!fraction.empty() && fraction[0] == '+'))
        return 0;
    fraction.resize(4, '0');
    TryStrToInt64(fraction, f);
    return w * 10000 + f;
}

// Writes the whole file in place of the old one; the old one stays when the new one cannot be written.
bool WriteMetaData(const std::string& sFile, const TJobMetaData& md) {
    TIniFile ini;
    ini.WriteString("Job", "config.version", md.configVersion);
    ini.WriteString("Job", "jobType", md.jobType);
    ini.WriteString("Job", "hotBackup", md.hotBackup ? "true" : "false");
    ini.WriteString("Job", "sourcePath", md.sourcePath);
    ini.WriteString("Job", "vmx", md.vmx);
    ini.WriteString("Job", "startDate", md.startDate);
    ini.WriteString("Job", "notes", encodeNotes(md.notes));
    ini.WriteString("Job", "files.Count", std::to_string(md.Files.size()));
    for (size_t i = 0; i < md.Files.size(); ++i) {
        const std::string prefix = "file" + std::to_string(i + 1);
        ini.WriteString("VM", prefix + ".Name", md.Files[i].Name);
        ini.WriteString("VM", prefix + ".Size", std::to_string(md.Files[i].Size));
        if (!md.Files[i].Hash.empty())
            ini.WriteString("VM", prefix + ".md5sum", md.Files[i].Hash);
    }
    return ini.SaveAs(sFile);
}

} // namespace

std::string encodeNotes(const std::string& s) {
    std::string t = s;
    ReplaceAll(t, "\n", "|0A");
    ReplaceAll(t, "\r", "|0D");
    ReplaceAll(t, "'", "|27");
    ReplaceAll(t, "\"", "|22");
    return t;
}

std::string decodeNotes(const std::string& s) {
    std::string t = s;
    ReplaceAll(t, "|0A", "\n");
    ReplaceAll(t, "|0D", "\r");
    ReplaceAll(t, "|27", "'");
    ReplaceAll(t, "|22", "\"");
    return t;
}

TJobMetaData createEmpty() {
    return TJobMetaData();
}

void createBackupMetaData(const TjobWorker& job) {
    const std::string file = IncludeTrailingPathDelimiter(job.sTarget) + cFileName;
    const TBackupArchiveDetailList rows = TAppDB::BackupArchiveDetailsList(job.ArchiveID);
    WriteSysLogLine("create metadata file at \"" + file + "\" file count = " + std::to_string(rows.size()));
    if (rows.empty())
        return;
    TJobMetaData md;
    md.configVersion = "1.2";
    md.jobType = JobTypeToString(job.JobType);
    md.hotBackup = job.bHotBackup;
    md.sourcePath = IncludeTrailingPathDelimiter(ExtractFilePath(job.sVmx));
    md.vmx = job.sVmx;
    md.startDate = DateTimeToISO(job.dtStart);
    for (const TBackupArchiveDetailRecord& row : rows)
        md.Files.push_back({row.FileName, row.FileSize, row.Hash});
    if (!WriteMetaData(file, md))
        WriteSysLogLine("file already exists \"" + file + "\".");
}

void updateBackupMetaData(const TJobMetaData& JobMD) {
    WriteAppLogLine("updating metadata file at \"" + JobMD.Config +
                    "\" file count = " + std::to_string(JobMD.Files.size()));
    if (JobMD.Files.empty())
        return;
    if (!WriteMetaData(JobMD.Config, JobMD))
        WriteAppLogLine("file already exists \"" + JobMD.Config + "\".");
}

namespace {

TJobMetaData FromIniFile(const TIniFile& ini, const std::string& sFileName) {
    TJobMetaData md = createEmpty();
    md.FileExists = true;
    md.Config = sFileName;
    md.configVersion = ini.ReadString("Job", "config.version", "0.0");
    md.nVersion = VersionNumber(md.configVersion);
    md.jobType = ini.ReadString("Job", "jobType", "");
    md.sourcePath = ini.ReadString("Job", "sourcePath", "");
    md.vmx = ini.ReadString("Job", "vmx", "");
    md.startDate = ini.ReadString("Job", "startDate", "");
    const std::string hot = LowerCase(Trim(ini.ReadString("Job", "hotBackup", "false")));
    md.hotBackup = hot == "true" || hot == "yes";
    md.notes = decodeNotes(ini.ReadString("Job", "notes", ""));
    std::string previous;
    for (const std::string& key : ini.ReadSection("VM")) {
        const auto dot = key.find('.');
        const std::string prefix = dot == std::string::npos ? "" : key.substr(0, dot);
        if (prefix.rfind("file", 0) != 0 || prefix == previous) {
            previous = prefix;
            continue;
        }
        previous = prefix;
        TJobFile f;
        f.Name = ini.ReadString("VM", prefix + ".Name", "");
        f.Hash = ini.ReadString("VM", prefix + ".md5sum", "");
        const std::string size = ini.ReadString("VM", prefix + ".Size", "0");
        unsigned long long v = 0;
        if (!TryStrToUInt64(size, v))
            WriteTextLogLine("Unreadable size \"" + size + "\" of " + prefix + " in " + sFileName +
                             ", read as 0.");
        f.Size = v;
        // The names come from a backup disk: only names that stay inside the archive folder are used.
        if (!IsSafeStoredFileName(f.Name)) {
            WriteTextLogLine("Unsafe file name \"" + StripLineBreaks(f.Name) + "\" of " + prefix + " in " +
                             sFileName + " passed over.");
            ++md.nUnsafeFiles;
            continue;
        }
        md.Files.push_back(f);
        md.TotalSize += f.Size;
    }
    return md;
}

} // namespace

TJobMetaData Read(const std::string& sFileName) {
    const TIniFile ini(sFileName);
    if (!ini.Loaded())
        return createEmpty();
    return FromIniFile(ini, sFileName);
}

TJobMetaData ReadFromText(const std::string& sBytes, const std::string& sFileName) {
    TIniFile ini;
    ini.Parse(sBytes);
    return FromIniFile(ini, sFileName);
}

TJobMetaData WasRunningWhenBackedUp(const TBackupArchiveRecord& BA) {
    TJobMetaData md = Read(IncludeTrailingPathDelimiter(BA.TargetPath) + cFileName);
    if (md.nVersion >= cMetaDataVersion1_1)
        return md;
    const TVMRecord vm = TAppDB::VMRecordforID(BA.VMID);
    if (vm.VMID < 0)
        return md;
    const std::string vmsd = vmsdFileNameForVM(BA.TargetPath, vm.Vmx);
    if (!vmsd.empty())
        md.hotBackup = HasVmsdHotBackupRestoreBug(vmsd);
    return md;
}

} // namespace TJobMetaDataReader
