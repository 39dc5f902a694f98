/*
 * Runs the mount tool and parses each output line into a record of device, mount point,
 * file-system code, options, and the local and read-only flags. ParseMountLine cuts the line at "
 * on " and at the last " (", then uses SplitTypeSuffix to tell the two line forms apart. The form
 * with a trailing type word takes its flags from the device path and the "ro" option. The other
 * form takes the type from the first option and its flags from "local" and "read-only".
 */
#include "system/Mount.h"

#include "platform/Notifier.h"
#include "process/ProcessSettings.h"
#include "shell/Shell.h"
#include "shell/ShellText.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

using enum TFileSystemType;

// Type words of both forms of the mount tool.
const std::pair<const char*, TFileSystemType> cTypeWords[] = {
    {"hfs", fsHFS},       {"hfsplus", fsHFS},
    {"autofs", fsAuto},   {"afpfs", fsAppleFilingProtocol},
    {"devfs", fsDevices}, {"vmhgfs", fsVMwareHostGuest},
    {"ntfs", fsNTFS},     {"ntfs3", fsNTFS},
    {"fuseblk", fsNTFS},  {"msdos", fsFAT32},
    {"vfat", fsFAT32},    {"smbfs", fsSamba},
    {"cifs", fsSamba},    {"mtmfs", fsMobileTimeMachine},
    {"apfs", fsAPFS},     {"nfs", fsNFS},
    {"nfs4", fsNFS},      {"ext2", fsLinux},
    {"ext3", fsLinux},    {"ext4", fsLinux},
    {"xfs", fsLinux},     {"btrfs", fsLinux},
};

// Indexed by the code's number, so its order must follow TFileSystemType from 0 to 16.
const std::array<const char*, 17> cTypeNames = {"Undefined",
                                                "HFS",
                                                "Apple Partition Map",
                                                "Apple Boot",
                                                "Auto",
                                                "Apple Filing Protocol",
                                                "NFS",
                                                "Devices",
                                                "VMware Host Guest",
                                                "EFI",
                                                "NTFS",
                                                "FAT16",
                                                "FAT32",
                                                "Linux",
                                                "Samba",
                                                "Mobile Time Machine",
                                                "APFS"};

// Example: "Apfs, Local" gives "apfs" and "local".
std::vector<std::string> OptionWords(const std::string& sOptions) {
    std::vector<std::string> words;
    for (const std::string& piece : SplitString(sOptions, ','))
        words.push_back(LowerCase(Trim(piece)));
    return words;
}

bool HasWord(const std::vector<std::string>& words, const char* word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// The form "mount-point type word": the mount point and the type word; false for the other form, in
// which the type is the first option and options are separated by ", ".
bool SplitTypeSuffix(const std::string& sBeforeOptions, const std::string& sOptions, std::string& sMount,
                     std::string& sType) {
    // The last " type " is taken, and options holding ", " mark the other form. Example: "/mnt
    // type ext4" with options "rw,relatime" gives mount point "/mnt" and type "ext4"; the 6 skips
    // " type ".
    const size_t at = sBeforeOptions.rfind(" type ");
    if (at == std::string::npos || sOptions.find(", ") != std::string::npos)
        return false;
    sType = Trim(sBeforeOptions.substr(at + 6));
    // A type part that is empty or holds a blank is not a type word, so the line is read as the
    // other form.
    if (sType.empty() || sType.find(' ') != std::string::npos)
        return false;
    sMount = sBeforeOptions.substr(0, at);
    return true;
}

} // namespace

namespace TMount {

TFileSystemType FileSystemTypeFromWord(const std::string& sWord) {
    const std::string word = LowerCase(Trim(sWord));
    // Linear search of the table. Several words share a code, such as "ext4" and "xfs" for
    // fsLinux.
    for (const auto& [name, code] : cTypeWords)
        if (word == name)
            return code;
    return fsUndefined;
}

TMountRecord ParseMountLine(const std::string& sLine) {
    TMountRecord rec;
    const size_t on = sLine.find(" on ");
    if (on == std::string::npos)
        return rec;
    rec.NodeName = Trim(sLine.substr(0, on));
    rec.unParsed = sLine;
    const std::string rest = Trim(sLine.substr(on + 4));
    const size_t open = rest.rfind(" (");
    if (open == std::string::npos)
        return rec;
    const std::string beforeOptions = rest.substr(0, open);
    std::string options = rest.substr(open + 2);
    // Text from the last ")" onward is cut, so anything after the closing parenthesis is dropped.
    if (const size_t close = options.rfind(')'); close != std::string::npos)
        options.erase(close);
    rec.options = Trim(options);

    std::vector<std::string> words = OptionWords(rec.options);
    std::string mount, type;
    if (SplitTypeSuffix(beforeOptions, rec.options, mount, type)) {
        rec.mountPoint = Trim(mount);
        rec.fileSystem = FileSystemTypeFromWord(type);
        rec.bLocal = StartsWith(rec.NodeName, "/dev/");
        rec.bReadOnly = HasWord(words, "ro");
        return rec;
    }
    // Example: "/dev/disk1s1 on / (apfs, local, journaled)" gives mount point "/" and type "apfs"
    // from the first word. The type word is removed before the flags are sought among the
    // remaining words.
    rec.mountPoint = Trim(beforeOptions);
    rec.fileSystem = FileSystemTypeFromWord(words.front());
    words.erase(words.begin());
    rec.bLocal = HasWord(words, "local");
    rec.bReadOnly = HasWord(words, "read-only");
    return rec;
}

TMountData Read() {
    TMountData data;
    std::string output;
    if (FileExists(sMountPath))
        TShell::RunScript(sMountPath, {}, output, ToolLimits(TTool::tlMount));
    else
        TNotifier::Show(TNoticeKind::nkWarning, "File " + sMountPath + " does not exist.");
    if (output.empty())
        return data;
    const std::vector<std::string> lines = TShell::StringLinesToStringList(output);
    // Reading counts as a success when the output has lines. Each line yields a record, even one
    // that could not be parsed.
    data.bReadSuccess = !lines.empty();
    for (const std::string& line : lines)
        data.mounts.push_back(ParseMountLine(line));
    return data;
}

TMountRecord ItemForMountPoint(const std::string& sMount, const TMountList& mounts) {
    if (sMount.empty())
        return {};
    const auto it = std::find_if(mounts.rbegin(), mounts.rend(),
                                 [&](const TMountRecord& r) { return r.mountPoint == sMount; });
    return it == mounts.rend() ? TMountRecord{} : *it;
}

std::string FileSystemTypeToString(TFileSystemType code) {
    const auto n = static_cast<size_t>(code);
    // A number past the list gives "unknown".
    return n < cTypeNames.size() ? cTypeNames[n] : "unknown";
}

} // namespace TMount
