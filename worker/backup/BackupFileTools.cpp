#include "worker/backup/BackupFileTools.h"

#include "db/AppDBArchive.h"
#include "log/LogWriter.h"
#include "settings/ProcessSettings.h"
#include "shell/Shell.h"
#include "util/FileSystem.h"
#include "util/Formatting.h"
#include "util/StringUtil.h"

#include <cstdio>

namespace {

void ChangeExtension(const std::string& sPath, const std::string& sExtension) {
    const std::string name = ExtractFileName(sPath);
    const auto dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string renamed = ExtractFilePath(sPath) + stem + sExtension;
    std::rename(sPath.c_str(), renamed.c_str());
}

// md5sum takes the path after "--", so that no name reads as an option; md5 prints the digest alone.
TScriptArguments Md5Arguments(const std::string& sPath) {
    if (ExtractFileName(sMd5Path) == "md5sum")
        return {"--", sPath};
    return {"-q", sPath};
}

} // namespace

void ChangeVmxToTvx(const std::string& sPath) {
    ChangeExtension(sPath, ".tvx");
}

void ChangeTvxToVmx(const std::string& sPath) {
    ChangeExtension(sPath, ".vmx");
}

std::string humanReadableTimeSpan(TDateTime t1, TDateTime t2) {
    return DurationSecondsToString(TAppDB::WholeSecondsBetween(t2, t1));
}

std::string Md5DigestFromOutput(const std::string& sOutput) {
    std::string digest = Trim(sOutput);
    const auto blank = digest.find_first_of(" \t\n");
    if (blank != std::string::npos)
        digest.erase(blank);
    if (StartsWith(digest, "\\"))
        digest.erase(0, 1);
    return digest;
}

std::string runMd5(const std::string& sPath) {
    if (!FileExists(sPath) && !DirectoryExists(sPath)) {
        WriteSysLogLine("MD5 file/folder not found: " + sPath);
        return {};
    }
    std::string output;
    TShell::RunScript(sMd5Path, Md5Arguments(sPath), output);
    const std::string digest = Md5DigestFromOutput(output);
    WriteSysLogLine("md5 hash " + digest);
    return digest;
}
