/*
 * Edits a restored machine's configuration file. The whole file is read into lines under a size
 * cap, one keyed line is changed, and every line is written back through an atomic replace. When
 * the file is missing or unreadable, or the key cannot be placed, the functions only log and
 * return, so the caller learns of no failure.
 */
#include "worker/restore/RestoredVmx.h"

#include "log/LogWriter.h"
#include "util/AtomicFile.h"
#include "util/FileSystem.h"
#include "util/ReadOnlyFile.h"
#include "util/StringUtil.h"
#include "vmware/KeyValueReader.h"

#include <vector>

namespace {

// The file's lines as they stand; false (logged) when it cannot be read or is far larger than any
// configuration file, so a damaged archive cannot make the worker load gigabytes.
bool ReadVmxLines(const std::string& sPath, std::vector<std::string>& lines) {
    std::string text;
    const TReadOnlyFile file(sPath);
    if (!file.IsOpen() || !file.ReadAll(TiniReader::cMaxKeyValueFileBytes, text)) {
        WriteSysLogLine("Error unable to read " + sPath);
        return false;
    }
    lines = SplitLines(text);
    return true;
}

// The bytes go back as they came (UTF-8 as VMware writes it), one line feed after each line.
void WriteVmxLines(const std::string& sPath, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    // A failed write is only logged, and the restore goes on with the file as it stood.
    if (!WriteFileAtomically(sPath, text))
        WriteSysLogLine("Error unable to write " + sPath);
}

// The index of the last line that begins with the key (leading blanks and letter case aside); -1 if none.
long FindLastKeyLine(const std::vector<std::string>& lines, const std::string& sKeyLower) {
    // Each match overwrites found, so the last one is kept: for lines "displayName = a" and "
    // DISPLAYNAME = b", index 1 is returned.
    long found = -1;
    for (size_t i = 0; i < lines.size(); ++i)
        if (StartsWith(LowerCase(TrimLeft(lines[i])), sKeyLower))
            found = static_cast<long>(i);
    return found;
}

std::string InQuotes(const std::string& s) {
    return "\"" + s + "\"";
}

} // namespace

void restoreChangeVMName(const std::string& sPath, const std::string& sRestoreSuffix) {
    if (!FileExists(sPath)) {
        WriteSysLogLine("Error vmx file " + sPath + " does not exist. restoreChangeVMName");
        return;
    }
    WriteSysLogLine("Restore change VM name to add suffix " + InQuotes(sRestoreSuffix) + " to the name.");
    std::vector<std::string> lines;
    if (!ReadVmxLines(sPath, lines))
        return;
    WriteSysLogLine("Restore change VM name - load file " + InQuotes(sPath) + " has " +
                    std::to_string(lines.size()) + " lines.");
    const long index = FindLastKeyLine(lines, "displayname");
    WriteSysLogLine("Restore change VM name - found displayName at " + InQuotes(std::to_string(index)) + ".");
    // Without a displayName line the file is left untouched.
    if (index < 0)
        return;
    // Taking out the key and the first '=' leaves only the value: ' displayName = "Web"' leaves '
    // "Web"', which is trimmed and dequoted before the suffix is added.
    std::string value = RemoveFirstIgnoringCase(TrimLeft(lines[static_cast<size_t>(index)]), "displayName");
    const auto eq = value.find('=');
    if (eq != std::string::npos)
        value.erase(eq, 1);
    value = TiniReader::DeQuote(Trim(value));
    // The line is rebuilt with a fixed key spelling and spacing, whatever its old form.
    lines[static_cast<size_t>(index)] = "displayName = " + TiniReader::Quote(value + sRestoreSuffix);
    WriteVmxLines(sPath, lines);
}

void RewriteVmxCheckPointFile(const std::string& sRestoreFolder, const std::string& sJobVmx,
                              const std::string& sStateFile) {
    const std::string vmxName = ExtractFileName(sJobVmx);
    const std::string stateName = RemoveFirstIgnoringCase(sStateFile, "backupSnapshot/");
    // An unchanged name means no "backupSnapshot/" part was found, so nothing is written.
    if (stateName == sStateFile) {
        WriteSysLogLine("Error - snapshot state file has no subfolder " + sStateFile);
        return;
    }
    const std::string vmx = IncludeTrailingPathDelimiter(sRestoreFolder) + vmxName;
    // Only the file name of the job's configuration is used, looked for directly in the restore
    // folder.
    if (vmxName.empty() || !FileExists(vmx))
        return;
    WriteSysLogLine("Fixing checkpoint file.");
    std::vector<std::string> lines;
    if (!ReadVmxLines(vmx, lines))
        return;
    const long index = FindLastKeyLine(lines, "checkpoint.vmstate");
    const std::string line = "checkpoint.vmState = " + TiniReader::Quote(stateName);
    WriteSysLogLine("Found checkpoint at " + InQuotes(std::to_string(index)) + " inserting " + line);
    // An existing line is replaced where it stands; otherwise the key is appended at the end.
    if (index >= 0)
        lines[static_cast<size_t>(index)] = line;
    else
        lines.push_back(line);
    WriteVmxLines(vmx, lines);
}
