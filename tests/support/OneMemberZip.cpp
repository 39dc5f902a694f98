/*
 * Writes the content to a side file next to the zip, has one_member_zip.py build the zip from it
 * with the zero count and the optional stated size, removes the side file, and throws with the
 * script's output when the script fails.
 */
#include "tests/support/OneMemberZip.h"

#include "testbed/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include <cstdio>
#include <stdexcept>

void WriteOneMemberZip(const std::string& sZip, const std::string& sMember, const std::string& sContent,
                       uint64_t iZeros, std::optional<uint64_t> statedSize) {
    const std::string content = sZip + ".content";
    WriteFileText(content, sContent);
    std::vector<std::string> args = {std::string(TOLVANE_TEST_SUPPORT_DIR) + "/one_member_zip.py", sZip,
                                     sMember, content, std::to_string(iZeros)};
    if (statedSize)
        args.push_back(std::to_string(*statedSize));
    // The Debian Python, as for the test servers.
    const TChildResult run = RunChild("/usr/bin/python3", args);
    std::remove(content.c_str());
    if (run.iExitCode != 0)
        throw std::runtime_error("cannot write the zip " + sZip + ": " + run.sOutput);
}
