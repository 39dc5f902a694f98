#include "worker/vmrun/VmxArgument.h"

#include "util/FileSystem.h"
#include "util/NoFollow.h"
#include "util/StringUtil.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>

namespace {

std::string Refusal(const std::string& sVmx, const std::string& sWhy) {
    return "Refused: the configuration file \"" + StripLineBreaks(sVmx) + "\" " + sWhy + ".";
}

// Why the file cannot be read as a regular file; looked at first, so that nothing else is ever opened.
std::string FileProblem(const std::string& sVmx) {
    struct stat st {};
    if (::lstat(sVmx.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? "does not exist"
                                                   : std::string("cannot be read: ") + std::strerror(errno);
    if (S_ISLNK(st.st_mode))
        return "is a link";
    if (!S_ISREG(st.st_mode))
        return "is not a regular file";
    const TFileDescriptor file = OpenNoFollow(sVmx, O_RDONLY, st);
    if (!file.IsOpen())
        return std::string("cannot be read: ") + std::strerror(errno);
    if (!S_ISREG(st.st_mode))
        return "is not a regular file";
    return {};
}

} // namespace

std::string VmxPathRefusal(const std::string& sVmx) {
    if (sVmx.empty() || sVmx[0] != '/')
        return Refusal(sVmx, "is not an absolute path");
    if (LowerCase(ExtractFileExt(sVmx)) != ".vmx")
        return Refusal(sVmx, "is not a .vmx file");
    // A machine's folder is its own: the top of the file system holds no machine's files.
    if (std::filesystem::path(ExtractFilePath(sVmx)).lexically_normal() == "/")
        return Refusal(sVmx, "does not lie in a machine's folder");
    return {};
}

std::string VmxArgumentRefusal(const std::string& sVmx) {
    if (std::string refusal = VmxPathRefusal(sVmx); !refusal.empty())
        return refusal;
    const std::string problem = FileProblem(sVmx);
    return problem.empty() ? std::string() : Refusal(sVmx, problem);
}

bool VmxIsGone(const std::string& sVmx) {
    return VmxPathRefusal(sVmx).empty() && EntryKind(sVmx) == ekMissing;
}
