#include "metadata/JobMetaDataReader.h"

#include "archive/ArchivePaths.h"
#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBVirtualMachines.h"
#include "ini/FileSizeLimits.h"
#include "ini/IniFile.h"
#include "ini/IniScanner.h"
#include "ini/IniSectionReader.h"
#include "log/LogWriter.h"
#include "metadata/ArchiveFileWriter.h"
#include "metadata/HotBackupRepair.h"
#include "types/JobTypeText.h"
#include "util/AtomicFile.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"

#include <algorithm>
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

// The notes as their line holds them, cut at a character where the whole would pass the line's bound (the
// database keeps them whole), so that every file the programs write can be read back.
std::string NotesWithinBound(const std::string& sNotes) {
    const size_t room = cMaxJobLineBytes - std::string_view("notes=").size();
    const std::string encoded = encodeNotes(sNotes);
    if (encoded.size() <= room)
        return encoded;
    // The longest start of the notes whose encoded text fits, found by halves; a byte takes one to three
    // encoded, so it is no longer than the room.
    size_t fits = 0, over = std::min(sNotes.size(), room + 1);
    while (over - fits > 1) {
        const size_t middle = fits + (over - fits) / 2;
        (encodeNotes(sNotes.substr(0, middle)).size() <= room ? fits : over) = middle;
    }
    while (fits > 0 && (static_cast<unsigned char>(sNotes[fits]) & 0xC0) == 0x80)
        --fits;
    return encodeNotes(sNotes.substr(0, fits));
}

// The file's text for the metadata.
std::string MetaDataText(const TJobMetaData& md) {
    TIniFile ini;
    ini.WriteString("Job", "config.version", md.configVersion);
    ini.WriteString("Job", "jobType", md.jobType);
    ini.WriteString("Job", "hotBackup", md.hotBackup ? "true" : "false");
    ini.WriteString("Job", "sourcePath", md.sourcePath);
    ini.WriteString("Job", "vmx", md.vmx);
    ini.WriteString("Job", "startDate", md.startDate);
    ini.WriteString("Job", "notes", NotesWithinBound(md.notes));
    ini.WriteString("Job", "files.Count", std::to_string(md.Files.size()));
    for (size_t i = 0; i < md.Files.size(); ++i) {
        const std::string prefix = "file" + std::to_string(i + 1);
        ini.AppendString("VM", prefix + ".Name", md.Files[i].Name);
        ini.AppendString("VM", prefix + ".Size", std::to_string(md.Files[i].Size));
        if (!md.Files[i].Hash.empty())
            ini.AppendString("VM", prefix + ".md5sum", md.Files[i].Hash);
    }
    return ini.Text();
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

std::string createBackupMetaData(const TFinishedBackup& backup) {
    const std::string file = IncludeTrailingPathDelimiter(backup.sArchiveFolder) + cFileName;
    const TBackupArchiveDetailList rows = TAppDB::BackupArchiveDetailsList(backup.ArchiveID);
    WriteSysLogLine("create metadata file at \"" + file + "\" file count = " + std::to_string(rows.size()));
    if (rows.empty())
        return std::string("Unable to write ") + cFileName + ": the archive has no files recorded.";
    TJobMetaData md;
    md.configVersion = "1.2";
    md.jobType = JobTypeToString(backup.JobType);
    md.hotBackup = backup.bHotBackup;
    md.sourcePath = IncludeTrailingPathDelimiter(ExtractFilePath(backup.sVmx));
    md.vmx = backup.sVmx;
    md.startDate = DateTimeToISO(backup.dtStart);
    for (const TBackupArchiveDetailRecord& row : rows)
        md.Files.push_back({row.FileName, row.FileSize, row.Hash});
    return WriteArchiveFile(file, MetaDataText(md), backup.pSeam);
}

void updateBackupMetaData(const TJobMetaData& JobMD) {
    WriteAppLogLine("updating metadata file at \"" + JobMD.Config +
                    "\" file count = " + std::to_string(JobMD.Files.size()));
    if (JobMD.Files.empty())
        return;
    if (!WriteFileAtomically(JobMD.Config, MetaDataText(JobMD)))
        WriteAppLogLine("file already exists \"" + JobMD.Config + "\".");
}

namespace {

// The first values of "<prefix>.Name", ".Size" and ".md5sum" in the [VM] section, as reading each key by
// itself would find them; a value not found has no data.
struct TFileKeys {
    std::string_view prefix; // as the first entry with it spells it
    std::string_view name, size, md5;
};

// The [Job] keys the record takes, each its first value in the section.
struct TJobKeys {
    enum TKey { jkVersion, jkJobType, jkHotBackup, jkSourcePath, jkVmx, jkStartDate, jkNotes, jkCount };
    static constexpr const char* cNames[jkCount] = {
        "config.version", "jobType", "hotBackup", "sourcePath", "vmx", "startDate", "notes"};
    std::optional<std::string_view> values[jkCount];

    void Take(std::string_view key, std::string_view value) {
        for (int i = 0; i < jkCount; ++i)
            if (!values[i] && SameText(key, cNames[i]))
                values[i] = value;
    }
};

std::string ValueOr(const std::optional<std::string_view>& value, const char* sDefault) {
    return value ? std::string(*value) : std::string(sDefault);
}

// Numbers the prefixes of the [VM] keys, the letter case of "file" aside, so that a prefix met again finds
// its values. A prefix "file" + a number (the form the programs write) is found by its number in a table
// that grows with the section, so a list of a million entries costs no search; any other prefix by its
// text in lower case. At most cMaxJobMetaDataEntries prefixes are numbered: a file that lists more counts
// as damaged.
class TPrefixNumbers {
public:
    static constexpr size_t cNone = static_cast<size_t>(-1);

    // The prefix's number; the next new one when it was not met before, cNone when that would be one too
    // many. iLines is the number of keys met so far: with the limit it bounds the table, however large the
    // numbers in the keys.
    size_t Of(std::string_view prefix, size_t iLines) {
        const std::optional<size_t> number = FileNumber(prefix);
        if (number && *number < std::min(iLines + cSpare, cMaxJobMetaDataEntries)) {
            if (*number >= m_byNumber.size())
                m_byNumber.resize(std::max(*number + 1, m_byNumber.size() * 2));
            uint32_t& slot = m_byNumber[*number];
            if (slot == 0) {
                if (m_count == cMaxJobMetaDataEntries)
                    return cNone;
                slot = static_cast<uint32_t>(++m_count);
            }
            return slot - 1;
        }
        std::string folded = LowerCase(std::string(prefix));
        if (const auto at = m_others.find(folded); at != m_others.end())
            return at->second;
        if (m_count == cMaxJobMetaDataEntries)
            return cNone;
        m_others.emplace(std::move(folded), m_count);
        return m_count++;
    }

private:
    static constexpr size_t cSpare = 1024;

    // "file" in any case followed by a decimal number without leading zero.
    static std::optional<size_t> FileNumber(std::string_view prefix) {
        if (prefix.size() < 5 || prefix.size() > 13 || !SameText(prefix.substr(0, 4), "file") ||
            (prefix[4] == '0' && prefix.size() > 5))
            return std::nullopt;
        unsigned long long n = 0;
        if (!TryStrToUInt64(prefix.substr(4), n))
            return std::nullopt;
        return static_cast<size_t>(n);
    }

    std::vector<uint32_t> m_byNumber; // a prefix's number + 1, 0 for none
    std::unordered_map<std::string, size_t> m_others;
    size_t m_count = 0;
};

bool StartsWithFileNoCase(std::string_view s) {
    return s.size() >= 4 && SameText(s.substr(0, 4), "file");
}

// The [VM] section in one pass: an entry begins at each key whose prefix (the text before its first ".")
// begins with "file" and differs from the previous key's prefix, and takes the first values of that
// prefix's keys wherever they stand in the section. What it keeps is bounded: each entry is one number, and
// there are at most cMaxJobMetaDataEntries entries and prefixes; past them it keeps nothing more and says
// so (TooMany).
class TFileEntries {
public:
    void Take(std::string_view key, std::string_view value) {
        if (m_tooMany)
            return;
        ++m_lines;
        const size_t dot = key.find('.');
        const std::string_view prefix =
            dot == std::string_view::npos ? std::string_view() : key.substr(0, dot);
        if (prefix.starts_with("file") && prefix != m_previous && !Begin(prefix))
            return;
        m_previous = prefix;
        if (dot == std::string_view::npos || !StartsWithFileNoCase(prefix))
            return;
        const std::string_view field = key.substr(dot + 1);
        std::string_view TFileKeys::*slot = nullptr;
        if (SameText(field, "Name"))
            slot = &TFileKeys::name;
        else if (SameText(field, "Size"))
            slot = &TFileKeys::size;
        else if (SameText(field, "md5sum"))
            slot = &TFileKeys::md5;
        const size_t number = slot ? Keys(prefix) : cNone;
        if (number == cNone)
            return;
        TFileKeys& keys = m_keys[number];
        if (!(keys.*slot).data())
            keys.*slot = value.data() ? value : std::string_view("", 0);
    }

    bool TooMany() const { return m_tooMany; }
    // Each entry's prefix number, in the order the entries began.
    const std::vector<uint32_t>& Entries() const { return m_entries; }
    const TFileKeys& KeysOf(size_t number) const { return m_keys[number]; }

    // The bytes of text the entries hold together. A file that lists each entry once holds each name and
    // digest once, so only entries listed again can make it more than the text's size.
    uint64_t TextBytes() const {
        uint64_t total = 0;
        for (const uint32_t number : m_entries)
            total += m_keys[number].name.size() + m_keys[number].md5.size();
        return total;
    }

private:
    static constexpr size_t cNone = TPrefixNumbers::cNone;

    // Adds the entry that begins at a key; false (and TooMany) when there is no room for it.
    bool Begin(std::string_view prefix) {
        const size_t number = m_entries.size() < cMaxJobMetaDataEntries ? Keys(prefix) : cNone;
        m_tooMany = number == cNone;
        if (m_tooMany)
            return false;
        if (!m_keys[number].prefix.data())
            m_keys[number].prefix = prefix;
        m_entries.push_back(static_cast<uint32_t>(number));
        return true;
    }

    // The keys of one entry usually stand together: the last prefix is remembered.
    size_t Keys(std::string_view prefix) {
        if (m_lastNumber == cNone || prefix != m_lastPrefix) {
            const size_t number = m_numbers.Of(prefix, m_lines);
            m_tooMany = m_tooMany || number == cNone;
            if (number == cNone)
                return cNone;
            m_lastNumber = number;
            m_lastPrefix = prefix;
            if (m_lastNumber >= m_keys.size())
                m_keys.resize(m_lastNumber + 1);
        }
        return m_lastNumber;
    }

    TPrefixNumbers m_numbers;
    std::vector<TFileKeys> m_keys;
    std::vector<uint32_t> m_entries;
    std::string_view m_previous;
    std::string_view m_lastPrefix;
    size_t m_lastNumber = cNone;
    size_t m_lines = 0;
    bool m_tooMany = false;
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

    // The line is made only for the first fault: a file of a million faults costs no million lines.
    template <class TLine> void Add(TLine&& line) {
        if (++m_count == 1)
            WriteTextLogLine(line());
    }

private:
    std::string m_more;
    long long m_count = 0;
};

void TakeFiles(const TFileEntries& entries, const std::string& sFileName, TJobMetaData& md) {
    TFaultLog sizes(" more unreadable sizes in " + sFileName + " read as 0.");
    TFaultLog names(" more unsafe file names in " + sFileName + " passed over.");
    md.Files.reserve(entries.Entries().size());
    for (const uint32_t number : entries.Entries()) {
        const TFileKeys& keys = entries.KeysOf(number);
        const std::string_view prefix = keys.prefix;
        const std::string_view size = keys.size.data() ? keys.size : "0";
        unsigned long long v = 0;
        if (!TryStrToUInt64(size, v))
            sizes.Add([&] {
                return "Unreadable size \"" + std::string(size) + "\" of " + std::string(prefix) + " in " +
                       sFileName + ", read as 0.";
            });
        // The names come from a backup disk: only names that stay inside the archive folder are used.
        if (!IsSafeStoredFileName(keys.name)) {
            names.Add([&] {
                return "Unsafe file name \"" + StripLineBreaks(std::string(keys.name)) + "\" of " +
                       std::string(prefix) + " in " + sFileName + " passed over.";
            });
            ++md.nUnsafeFiles;
            continue;
        }
        md.TotalSize += v;
        md.Files.push_back({std::string(keys.name), v, std::string(keys.md5)});
    }
}

} // namespace

namespace {

constexpr TIniSectionBounds cJobSectionBounds{cMaxJobLineBytes, cMaxJobSectionBytes};

// The [Job] values of the section's text (as FirstIniSection gives it).
TJobKeys JobKeys(std::string_view section) {
    TJobKeys job;
    ScanIniLines(
        section, [](std::string_view) {},
        [&](std::string_view key, std::string_view value) { job.Take(key, value); });
    return job;
}

// The [VM] entries in one pass, linear in the text's size however many files it lists.
void ScanFiles(std::string_view text, TFileEntries& files) {
    bool inVM = false;
    ScanIniLines(
        text, [&](std::string_view name) { inVM = SameText(name, "VM"); },
        [&](std::string_view key, std::string_view value) {
            if (inVM)
                files.Take(key, value);
        });
}

// The record with the [Job] values and no files.
TJobMetaData JobValues(const TJobKeys& job, const std::string& sFileName) {
    TJobMetaData md = createEmpty();
    md.FileExists = true;
    md.Config = sFileName;
    md.configVersion = ValueOr(job.values[TJobKeys::jkVersion], "0.0");
    md.nVersion = VersionNumber(md.configVersion);
    md.jobType = ValueOr(job.values[TJobKeys::jkJobType], "");
    md.sourcePath = ValueOr(job.values[TJobKeys::jkSourcePath], "");
    md.vmx = ValueOr(job.values[TJobKeys::jkVmx], "");
    md.startDate = ValueOr(job.values[TJobKeys::jkStartDate], "");
    const std::string hot = LowerCase(Trim(ValueOr(job.values[TJobKeys::jkHotBackup], "false")));
    md.hotBackup = hot == "true" || hot == "yes";
    md.notes = decodeNotes(ValueOr(job.values[TJobKeys::jkNotes], ""));
    return md;
}

// A file past a bound of its kind (a [Job] section past its bounds, a list that would cost the reader many
// times its size) is not read, like one over its byte limit.
TJobMetaData Damaged(const std::string& sFileName, const std::string& sWhy) {
    LogFileDamaged(sFileName, sWhy);
    return createEmpty();
}

} // namespace

TJobMetaData Read(const std::string& sFileName) {
    std::string bytes;
    if (!ReadWholeFile(sFileName, bytes, cMaxJobMetaDataBytes))
        return createEmpty();
    return ReadFromText(bytes, sFileName);
}

TJobMetaData ReadFromText(const std::string& sBytes, const std::string& sFileName) {
    std::string storage;
    const std::string_view text = IniText(sBytes, storage);
    std::string section;
    if (const std::string why = FirstIniSection(text, "Job", cJobSectionBounds, section); !why.empty())
        return Damaged(sFileName, why);
    TFileEntries files;
    ScanFiles(text, files);
    if (files.TooMany())
        return Damaged(sFileName, "lists more than " + std::to_string(cMaxJobMetaDataEntries) + " files");
    if (files.TextBytes() > text.size())
        return Damaged(sFileName, "lists its entries again beyond its own size");
    TJobMetaData md = JobValues(JobKeys(section), sFileName);
    TakeFiles(files, sFileName, md);
    return md;
}

TJobMetaData ReadJobValues(const std::string& sFileName) {
    std::string section;
    if (!ReadFirstIniSection(sFileName, "Job", cMaxJobMetaDataBytes, cJobSectionBounds, section))
        return createEmpty();
    return JobValues(JobKeys(section), sFileName);
}

TJobMetaData WasRunningWhenBackedUp(const TBackupArchiveRecord& BA) {
    TJobMetaData md = ReadJobValues(IncludeTrailingPathDelimiter(BA.TargetPath) + cFileName);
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
