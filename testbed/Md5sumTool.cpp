/*
 * Runs md5sum on the given paths and keys each digest by the path printed after it.
 */
#include "testbed/Md5sumTool.h"

#include "testbed/ChildProcess.h"

#include "util/StringUtil.h"

std::map<std::string, std::string> Md5sum(const std::vector<std::string>& paths) {
    // "--" keeps a path that begins with "-" from being read as an option.
    std::vector<std::string> args{"--"};
    args.insert(args.end(), paths.begin(), paths.end());
    std::map<std::string, std::string> digests;
    // Each line holds 32 digest characters and two separators, and then the path from index 34.
    for (const std::string& line : SplitLines(RunChild("/usr/bin/md5sum", args).sOutput))
        if (line.size() > 34)
            digests[line.substr(34)] = line.substr(0, 32);
    return digests;
}
