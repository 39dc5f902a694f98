#include "metadata/JobMetaDataReader.h"

#include "archive/ArchivePaths.h"
#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBVirtualMachines.h"
#include "ini/FileSizeLimits.h"
#include "ini/IniFile.h"
#include "ini/IniScanner.h"
#include "log/LogWriter.h"
#include "metadata/HotBackupRepair.h"
#include "types/JobTypeText.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"

#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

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
        ini.AppendString("VM", prefix + ".Name", md.Files[i].Name);
        ini.AppendString("VM", prefix + ".Size", std::to_string(md.Files[i].Size));
        if (!md.Files[i].Hash.empty())
            ini.AppendString("VM", prefix + ".md5sum", md.Files[i].Hash);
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

// Case folded as the keys of the programs' INI files compare.
struct TNoCaseHash {
    size_t operator()(std::string_view s) const {
        size_t h = 14695981039346656037ull;
        for (const char c : s)
            h = (h ^ static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c)) * 1099511628211ull;
        return h;
    }
};
struct TNoCaseEqual {
    bool operator()(std::string_view a, std::string_view b) const { return SameText(a, b); }
};

// The first values of "<prefix>.Name", ".Size" and ".md5sum" in the [VM] section, as reading each key by
// itself would find them.
struct TFileKeys {
    std::optional<std::string_view> name, size, md5;
};

// The [Job] keys the record takes, each its first value in the section.
struct TJobKeys {
    std::optional<std::string_view> version, jobType, hotBackup, sourcePath, vmx, startDate, notes;

    void Take(std::string_view key, std::string_view value) {
        const std::pair<const char*, std::optional<std::string_view>*> keys[] = {
            {"config.version", &version}, {"jobType", &jobType}, {"hotBackup", &hotBackup},
            {"sourcePath", &sourcePath},  {"vmx", &vmx},         {"startDate", &startDate},
            {"notes", &notes}};
        for (const auto& [name, slot] : keys)
            if (!*slot && SameText(key, name))
                *slot = value;
    }
};

std::string ValueOr(const std::optional<std::string_view>& value, const char* sDefault) {
    return value ? std::string(*value) : std::string(sDefault);
}

bool StartsWithFileNoCase(std::string_view s) {
    return s.size() >= 4 && SameText(s.substr(0, 4), "file");
}

// The [VM] section in one pass: an entry begins at each key whose prefix (the text before its first ".")
// begins with "file" and differs from the previous key's prefix, and takes the first values of that
// prefix's keys wherever they stand in the section.
class TFileEntries {
public:
    void Take(std::string_view key, std::string_view value) {
        const size_t dot = key.find('.');
        const std::string_view prefix = dot == std::string_view::npos ? std::string_view() : key.substr(0, dot);
        if (prefix.starts_with("file") && prefix != m_previous)
            m_entries.emplace_back(prefix, &Keys(prefix));
        m_previous = prefix;
        if (dot == std::string_view::npos || !StartsWithFileNoCase(prefix))
            return;
        const std::string_view field = key.substr(dot + 1);
        std::optional<std::string_view>* slot = nullptr;
        if (SameText(field, "Name"))
            slot = &Keys(prefix).name;
        else if (SameText(field, "Size"))
            slot = &Keys(prefix).size;
        else if (SameText(field, "md5sum"))
            slot = &Keys(prefix).md5;
        if (slot && !*slot)
            *slot = value;
    }

    // Each entry's prefix and its keys, in the order the entries began.
    const std::vector<std::pair<std::string_view, const TFileKeys*>>& Entries() const { return m_entries; }

private:
    // The keys of one entry usually stand together: the last prefix is remembered.
    TFileKeys& Keys(std::string_view prefix) {
        if (!m_last || prefix != m_lastPrefix) {
            m_last = &m_keys[prefix];
            m_lastPrefix = prefix;
        }
        return *m_last;
    }

    std::unordered_map<std::string_view, TFileKeys, TNoCaseHash, TNoCaseEqual> m_keys;
    std::vector<std::pair<std::string_view, const TFileKeys*>> m_entries;
    std::string_view m_previous;
    std::string_view m_lastPrefix;
    TFileKeys* m_last = nullptr;
};

// Logs the first of a kind of fault in a file by itself and the rest as one count, so that a damaged file
// cannot flood the log.
class TFaultLog {
public:
    explicit TFaultLog(std::string sMore) : m_more(std::move(sMore)) {}
    ~TFaultLog() {
        if (m_count > 1)
            WriteTextLogLine(std::to_string(m_count - 1) + m_more);
    }
    TFaultLog(const TFaultLog&) = delete;
    TFaultLog& operator=(const TFaultLog&) = delete;

    void Add(const std::string& sLine) {
        if (++m_count == 1)
            WriteTextLogLine(sLine);
    }

private:
    std::string m_more;
    long long m_count = 0;
};

void TakeFiles(const TFileEntries& entries, const std::string& sFileName, TJobMetaData& md) {
    TFaultLog sizes(" more unreadable sizes in " + sFileName + " read as 0.");
    TFaultLog names(" more unsafe file names in " + sFileName + " passed over.");
    md.Files.reserve(entries.Entries().size());
    for (const auto& [prefix, keys] : entries.Entries()) {
        TJobFile f;
        f.Name = ValueOr(keys->name, "");
        f.Hash = ValueOr(keys->md5, "");
        const std::string size = ValueOr(keys->size, "0");
        unsigned long long v = 0;
        if (!TryStrToUInt64(size, v))
            sizes.Add("Unreadable size \"" + size + "\" of " + std::string(prefix) + " in " + sFileName +
                      ", read as 0.");
        f.Size = v;
        // The names come from a backup disk: only names that stay inside the archive folder are used.
        if (!IsSafeStoredFileName(f.Name)) {
            names.Add("Unsafe file name \"" + StripLineBreaks(f.Name) + "\" of " + std::string(prefix) + " in " +
                      sFileName + " passed over.");
            ++md.nUnsafeFiles;
            continue;
        }
        md.TotalSize += f.Size;
        md.Files.push_back(std::move(f));
    }
}

} // namespace

TJobMetaData Read(const std::string& sFileName) {
    std::string bytes;
    if (!ReadWholeFile(sFileName, bytes, cMaxJobMetaDataBytes))
        return createEmpty();
    return ReadFromText(bytes, sFileName);
}

TJobMetaData ReadFromText(const std::string& sBytes, const std::string& sFileName) {
    // One pass over the text, linear in its size however many files it lists.
    enum { inOther, inJob, inVM } where = inOther;
    TJobKeys job;
    TFileEntries files;
    std::string storage;
    ScanIniLines(
        IniText(sBytes, storage),
        [&](std::string_view name) { where = SameText(name, "Job") ? inJob : SameText(name, "VM") ? inVM : inOther; },
        [&](std::string_view key, std::string_view value) {
            if (where == inJob)
                job.Take(key, value);
            else if (where == inVM)
                files.Take(key, value);
        });

    TJobMetaData md = createEmpty();
    md.FileExists = true;
    md.Config = sFileName;
    md.configVersion = ValueOr(job.version, "0.0");
    md.nVersion = VersionNumber(md.configVersion);
    md.jobType = ValueOr(job.jobType, "");
    md.sourcePath = ValueOr(job.sourcePath, "");
    md.vmx = ValueOr(job.vmx, "");
    md.startDate = ValueOr(job.startDate, "");
    const std::string hot = LowerCase(Trim(ValueOr(job.hotBackup, "false")));
    md.hotBackup = hot == "true" || hot == "yes";
    md.notes = decodeNotes(ValueOr(job.notes, ""));
    TakeFiles(files, sFileName, md);
    return md;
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
