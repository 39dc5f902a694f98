#include "metadata/JobMetaDataReader.h"

#include "archive/ArchivePaths.h"
#include "copy/HashingCopy.h"
#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBVirtualMachines.h"
#include "ini/IniFile.h"
#include "log/LogWriter.h"
#include "types/SnapshotName.h"
#include "util/FileSystem.h"
#include "util/Formatting.h"
#include "util/StringUtil.h"

#include <cstdio>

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

// The integer after "<key>" and "=" in a descriptor line, quotes removed; -1 when it is no number.
long long DescriptorValue(const std::string& sLine, const std::string& sKeyLower) {
    std::string rest = sLine;
    const auto pos = LowerCase(rest).find(sKeyLower);
    if (pos != std::string::npos)
        rest.erase(pos, sKeyLower.size());
    const auto eq = rest.find('=');
    if (eq != std::string::npos)
        rest.erase(eq, 1);
    rest = Trim(rest);
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
        rest = rest.substr(1, rest.size() - 2);
    long long v = -1;
    return TryStrToInt64(Trim(rest), v) ? v : -1;
}

std::string Quoted(long long v) {
    return "\"" + std::to_string(v) + "\"";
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

std::string vmsdFileNameForVM(const std::string& sFolder, const std::string& sVmx) {
    std::string base = ExtractFileName(sVmx);
    const auto dot = base.rfind('.');
    if (dot != std::string::npos)
        base = base.substr(0, dot);
    if (base.empty())
        return {};
    return IncludeTrailingPathDelimiter(sFolder) + base + ".vmsd";
}

bool HasVmsdHotBackupRestoreBug(const std::string& sPath) {
    std::string text;
    return FileExists(sPath) && ReadWholeFile(sPath, text) &&
           text.find(cTemporarySnapshotName) != std::string::npos;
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

void PatchHotBackupVmsdBug(const TjobWorker& job, const std::string& sRestorePath) {
    const std::string vmsd = vmsdFileNameForVM(sRestorePath, job.sVmx);
    const std::string backup = vmsd + ".bak";
    std::string found;
    if (!vmsd.empty() && FileExists(vmsd)) {
        WriteSysLogLine("creating backup of vmsd file as \"" + backup + "\"");
        const TCopyOutcome copied = CopyFileWithDigest(vmsd, backup);
        if (!copied.bOK) {
            WriteSysLogLine("Unable to copy " + vmsd + ": " + copied.sError);
            return;
        }
        std::string text;
        ReadWholeFile(backup, text);
        for (const std::string& line : SplitLines(text))
            if (line.find(cTemporarySnapshotName) != std::string::npos)
                found = line;
    } else {
        WriteSysLogLine("vmsd file to patch not found: " + vmsd);
    }
    const auto dot = found.find('.');
    const std::string prefix = dot == std::string::npos ? "" : found.substr(0, dot + 1);
    if (prefix.empty()) {
        WriteSysLogLine("snapshot to remove from vmsd not found in: " + found);
        return;
    }
    WriteSysLogLine("snapshot to remove from vmsd is: " + prefix);
    dropLastSnapshotfromvmsd(backup, vmsd, prefix);
}

void dropLastSnapshotfromvmsd(const std::string& sSource, const std::string& sTarget,
                              const std::string& sPrefix) {
    // Only lines that begin with the snapshot's key prefix belong to it; the prefix may occur inside other
    // snapshots' values.
    const std::string prefix = LowerCase(Trim(sPrefix));
    std::string text;
    if (!FileExists(sSource) || !ReadWholeFile(sSource, text)) {
        WriteSysLogLine("Error source vmsd file " + sSource);
        return;
    }
    WriteSysLogLine("Going to drop snap " + prefix);
    const std::vector<std::string> lines = SplitLines(text);
    WriteSysLogLine("vmsd - load file \"" + sSource + "\" has " + std::to_string(lines.size()) + " lines.");
    std::vector<std::string> out;
    for (const std::string& raw : lines) {
        const std::string line = raw.substr(std::min(raw.find_first_not_of(" \t"), raw.size()));
        if (!prefix.empty() && StartsWith(LowerCase(line), prefix)) {
            WriteSysLogLine("Dropping - " + line);
            continue;
        }
        out.push_back(line);
    }
    // Nothing dropped: the counts describe the file as it is, so it stays untouched.
    if (out.empty() || out.size() == lines.size())
        return;
    long long maxUid = -1, newCurrent = -1, newCount = -1;
    long long currentIndex = -1;
    for (size_t j = 0; j < out.size(); ++j) {
        std::string& line = out[j];
        const std::string lower = LowerCase(line);
        const auto dot = lower.find('.');
        const std::string key = dot == std::string::npos || dot == 0 ? "" : lower.substr(0, dot);
        if (!key.empty() && lower.find(key + ".uid") != std::string::npos) {
            const long long v = DescriptorValue(line, key + ".uid");
            if (v > 0 && v > maxUid) {
                maxUid = v;
                WriteSysLogLine("iSnapShotUID = " + std::to_string(maxUid));
            }
        }
        if (lower.find("snapshot.current") != std::string::npos) {
            WriteSysLogLine("Changing - " + line);
            const long long v = DescriptorValue(line, "snapshot.current");
            if (v > 0) {
                currentIndex = static_cast<long long>(j);
                newCurrent = v - 1;
                line = "snapshot.current = " + Quoted(newCurrent);
                WriteSysLogLine("into - " + line);
            }
        }
        if (lower.find("snapshot.numsnapshots") != std::string::npos) {
            WriteSysLogLine("Changing - " + line);
            const long long v = DescriptorValue(line, "snapshot.numsnapshots");
            if (v > 0) {
                newCount = v - 1;
                line = "snapshot.numSnapshots = " + Quoted(newCount);
                WriteSysLogLine("into - " + line);
            }
        }
    }
    if (newCount == 0 && currentIndex >= 0) {
        WriteSysLogLine("Snapshot count = 0, dropping current snapshot line.");
        out.erase(out.begin() + currentIndex);
    } else if (maxUid >= 0 && newCurrent > maxUid && currentIndex >= 0) {
        WriteSysLogLine("Current snapshot uid is adjusted from " + std::to_string(newCurrent) + " to " +
                        std::to_string(maxUid));
        out[static_cast<size_t>(currentIndex)] = "snapshot.current = " + Quoted(maxUid);
    }
    std::string result;
    for (const std::string& line : out)
        result += line + "\n";
    if (!WriteFileAtomically(sTarget, result))
        WriteSysLogLine("Unable to write " + sTarget);
}

} // namespace TJobMetaDataReader
