#include "platform/ProcessList.h"

#include "platform/AppInfoReader.h"
#include "util/FileSystem.h"
#include "util/ReadOnlyFile.h"
#include "util/StringUtil.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const char* const cBundleExecutableFolder = "/Contents/MacOS/";
const std::string cElfMagic = std::string(1, '\x7F') + "ELF";

// Seconds since the epoch at which the system started; 0 when unknown.
long long BootTime() {
    std::string text;
    if (!TReadOnlyFile("/proc/stat").ReadAll(1024 * 1024, text))
        return 0;
    for (const std::string& line : SplitLines(text)) {
        long long value = 0;
        if (StartsWith(line, "btime ") && TryStrToInt64(Trim(line.substr(6)), value))
            return value;
    }
    return 0;
}

// The process's start in local time, from its start in clock ticks after boot.
std::string LaunchDate(int pid, long long bootTime) {
    std::string stat;
    if (bootTime <= 0 || !TReadOnlyFile("/proc/" + std::to_string(pid) + "/stat").ReadAll(64 * 1024, stat))
        return {};
    // The command name in parentheses may hold blanks and parentheses; the fields follow the last ")".
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return {};
    const std::vector<std::string> fields = SplitString(Trim(stat.substr(close + 1)), ' ');
    // The start time is field 22 of the line, the 20th after the command name.
    long long ticks = 0;
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (fields.size() < 20 || !TryStrToInt64(fields[19], ticks) || ticksPerSecond <= 0)
        return {};
    const std::time_t started = static_cast<std::time_t>(bootTime + ticks / ticksPerSecond);
    std::tm local{};
    if (!::localtime_r(&started, &local))
        return {};
    char buf[32];
    return std::strftime(buf, sizeof buf, "%H:%M:%S %Y/%m/%d", &local) ? std::string(buf) : std::string();
}

// The processor of an ELF executable, named as the Mach-O processor types are.
std::string ExecutableArchitecture(int pid) {
    std::string header;
    if (!TReadOnlyFile("/proc/" + std::to_string(pid) + "/exe").ReadAt(0, 20, header) ||
        header.compare(0, 4, cElfMagic) != 0)
        return {};
    const auto b18 = static_cast<unsigned char>(header[18]);
    const auto b19 = static_cast<unsigned char>(header[19]);
    const bool bigEndian = header[5] == 2;
    const uint16_t machine =
        bigEndian ? static_cast<uint16_t>(b18 << 8 | b19) : static_cast<uint16_t>(b19 << 8 | b18);
    switch (machine) {
    case 3:
        return "I386";
    case 20:
        return "PPC";
    case 21:
        return "PPC64";
    case 62:
        return "X86_64";
    default:
        return {};
    }
}

// The bundle of a program that lies in its Contents/MacOS folder; empty for any other program.
std::string BundleOfExecutable(const std::string& sExecutable) {
    const std::string folder = ExtractFilePath(sExecutable);
    if (!EndsWith(folder, cBundleExecutableFolder))
        return {};
    return folder.substr(0, folder.size() - std::string(cBundleExecutableFolder).size());
}

bool ReadProcess(int pid, long long bootTime, TProcess& process) {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    // Programs of other users (and kernel threads) do not show their executable.
    if (ec || exe.empty())
        return false;
    process.Clear();
    process.processIdentifier = pid;
    process.executableURLpath = exe.string();
    process.launchDate = LaunchDate(pid, bootTime);
    process.executableArchitecture = ExecutableArchitecture(pid);
    process.localizedName = ExtractFileName(process.executableURLpath);
    const std::string bundle = BundleOfExecutable(process.executableURLpath);
    if (bundle.empty())
        return true;
    process.bundleURLpath = bundle;
    const TAppInfoData info = TAppInfoReader::Read(bundle + "/Contents/Info.plist");
    process.bundleIdentifier = info.items.BundleIdentifier;
    if (!info.items.BundleDisplayName.empty())
        process.localizedName = info.items.BundleDisplayName;
    else if (!info.items.BundleName.empty())
        process.localizedName = info.items.BundleName;
    return true;
}

std::vector<int> ProcessNumbers() {
    std::vector<int> pids;
    for (const std::string& name : ListFolderNames("/proc")) {
        long long pid = 0;
        if (TryStrToInt64(name, pid) && pid > 0 && pid <= INT32_MAX)
            pids.push_back(static_cast<int>(pid));
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

} // namespace

TProcessList ListRunningApps() {
    TProcessList list;
    const long long bootTime = BootTime();
    TProcess process;
    for (const int pid : ProcessNumbers())
        if (ReadProcess(pid, bootTime, process))
            list.push_back(process);
    return list;
}

TProcess findProcessforBundleID(const std::string& sBundleID) {
    TProcess result;
    const std::string id = LowerCase(Trim(sBundleID));
    if (id.empty())
        return result;
    for (const TProcess& process : ListRunningApps())
        if (LowerCase(process.bundleIdentifier) == id)
            result = process;
    return result;
}
