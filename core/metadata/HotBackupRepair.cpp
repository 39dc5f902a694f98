/*
 * Repairs the snapshot descriptor (.vmsd) of a restored machine that still lists the temporary
 * snapshot of a hot backup. HasVmsdHotBackupRestoreBug only looks for that snapshot's name.
 * PatchHotBackupVmsdBug copies the descriptor to ".vmsd.bak", finds the last line naming the
 * temporary snapshot and takes its key prefix. dropLastSnapshotfromvmsd then reads the copy and
 * writes the descriptor anew with WriteFileAtomically, leaving out that prefix's lines and
 * lowering the counts.
 */
#include "metadata/HotBackupRepair.h"

#include "copy/HashingCopy.h"
#include "ini/IniFile.h"
#include "log/LogWriter.h"
#include "types/SnapshotName.h"
#include "util/AtomicFile.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"
#include "vmware/KeyValueReader.h"

#include <algorithm>
#include <vector>

namespace TJobMetaDataReader {

namespace {

// The integer after "<key>" and "=" in a descriptor line, quotes removed; -1 when it is no number.
long long DescriptorValue(const std::string& sLine, const std::string& sKeyLower) {
    // Example: the line snapshot.current = "5" with the key "snapshot.current" loses the key, then
    // its first "=", and after trimming leaves "5" in quotes. The quotes are stripped and 5 is
    // parsed. The key is found in lower case but erased from the original line, so the value keeps
    // its letter case.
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

// Only the last extension is cut: "/vms/a.b.vmx" with the folder "/restore" gives
// "/restore/a.b.vmsd". A name such as ".vmx" leaves no base, and the empty result means no
// descriptor.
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
    return FileExists(sPath) && ReadWholeFile(sPath, text, TiniReader::cMaxKeyValueFileBytes) &&
           text.find(cTemporarySnapshotName) != std::string::npos;
}

void PatchHotBackupVmsdBug(const std::string& sVmx, const std::string& sRestorePath) {
    const std::string vmsd = vmsdFileNameForVM(sRestorePath, sVmx);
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
        // The copy is read rather than the descriptor, since the copy is also the source of the
        // rewrite.
        ReadWholeFile(backup, text, TiniReader::cMaxKeyValueFileBytes);
        // Each match overwrites found, so the last line that names the temporary snapshot wins.
        for (const std::string& line : SplitLines(text))
            if (line.find(cTemporarySnapshotName) != std::string::npos)
                found = line;
    } else {
        WriteSysLogLine("vmsd file to patch not found: " + vmsd);
    }
    // The prefix runs up to and including the first dot: "snapshot2.displayName = ..." gives
    // "snapshot2.". The dot keeps "snapshot20." lines from matching later. When the descriptor was
    // missing, found is empty and the repair ends here.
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
    if (!FileExists(sSource) || !ReadWholeFile(sSource, text, TiniReader::cMaxKeyValueFileBytes)) {
        WriteSysLogLine("Error source vmsd file " + sSource);
        return;
    }
    WriteSysLogLine("Going to drop snap " + prefix);
    const std::vector<std::string> lines = SplitLines(text);
    WriteSysLogLine("vmsd - load file \"" + sSource + "\" has " + std::to_string(lines.size()) + " lines.");
    std::vector<std::string> out;
    for (const std::string& raw : lines) {
        // Leading spaces and tabs are removed from every kept line. A blank line becomes empty,
        // because npos is clamped to the size.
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
    // maxUid is the largest positive "<key>.uid" value among the remaining lines. currentIndex is
    // the position of the snapshot.current line in out.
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
                // The current snapshot drops by one, so "5" becomes "4". A value of 0 or one that
                // cannot be read leaves the line as it is.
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
    // With no snapshots left, the current line is removed. Otherwise a current value above every
    // remaining uid is set to the largest one: current "4" becomes 3, and with uids 1 and 2 left
    // it is set to 2.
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
