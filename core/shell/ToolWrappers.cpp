/*
 * Wraps single system tools around the TShell runners, each using its own row of the limit table
 * and the tool path from the process settings. Output is collected and dropped for chmod and cp,
 * and trimmed for id. For unzip it is dropped when a member is unpacked, or returned as raw bytes
 * when it is read into memory.
 */
#include "shell/ToolWrappers.h"

#include "process/ProcessSettings.h"
#include "shell/Shell.h"
#include "shell/ZipArguments.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"

#include <pwd.h>
#include <unistd.h>

namespace {

#ifndef __APPLE__
// The account's full name: the first comma-separated field of its comment.
std::string AccountFullName() {
    const passwd* pw = ::getpwuid(::getuid());
    // getpwuid gives null for an account without an entry; a null comment field also gives an
    // empty name.
    if (!pw || !pw->pw_gecos)
        return {};
    const std::string gecos = pw->pw_gecos;
    // Without a comma, find gives npos and substr keeps the whole comment.
    return Trim(gecos.substr(0, gecos.find(',')));
}
#endif

} // namespace

void runChmod(const std::string& sFile, const std::string& sMode) {
    if (!FileExists(sFile))
        return;
    std::string out;
    TShell::RunScript(sChmodPath, {sMode, sFile}, out, ToolLimits(TTool::tlChmod));
}

std::string runId(const std::string& sOption) {
#ifndef __APPLE__
    // On this platform the full name comes from the account database, and id is not started.
    if (sOption == "-F")
        return AccountFullName();
#endif
    std::string out;
    TShell::RunScript(sIdPath, sOption.empty() ? TScriptArguments{} : TScriptArguments{sOption}, out,
                      ToolLimits(TTool::tlId));
    return Trim(out);
}

void runCp(const std::string& sSource, const std::string& sDestination, const std::string& sOption) {
    TScriptArguments args;
    if (!sOption.empty())
        args.push_back(sOption);
    args.push_back(sSource);
    args.push_back(sDestination);
    std::string out;
    TShell::RunScript(sCpPath, args, out, ToolLimits(TTool::tlCp));
}

int runUnZip(const std::string& sMember, const std::string& sArchive, const std::string& sFolder,
             const std::vector<std::string>& options) {
    TScriptArguments args = options;
    args.push_back(UnzipArchiveArgument(sArchive));
    args.push_back(UnzipMemberArgument(sMember));
    std::string out;
    return TShell::RunTask(sUnzipPath, sFolder, args, out, ToolLimits(TTool::tlUnzipMember));
}

int runUnZipToMemory(const std::string& sMember, const std::string& sArchive, const std::string& sFolder,
                     size_t maxBytes, std::string& sBytes) {
    TRunLimits limits = ToolLimits(TTool::tlUnzipToMemory);
    // The table row's byte bound is 0, so the caller's maxBytes replaces it; RunTaskBounded
    // returns the bytes without a UTF-8 check.
    limits.iMaxOutputBytes = maxBytes;
    return TShell::RunTaskBounded(sUnzipPath, sFolder,
                                  {"-p", UnzipArchiveArgument(sArchive), UnzipMemberArgument(sMember)},
                                  limits, sBytes);
}
