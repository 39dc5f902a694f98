/*
 * Reads the worker's unit template from the built bundle, fills its root and home placeholders
 * with the sandbox's folders, and writes it below the sandbox's etc/systemd/system.
 */
#include "testbed/ServiceUnit.h"

#include "platform/ServiceDaemon.h"
#include "util/StringUtil.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

std::string InstallServiceUnit(const TSandbox& sandbox) {
    std::ifstream in(BuiltBundleLibraryPath() + ServiceDaemonName());
    if (!in)
        throw std::runtime_error("the built bundle has no " + ServiceDaemonName());
    std::stringstream text;
    text << in.rdbuf();
    std::string unit = text.str();
    ReplaceAll(unit, "@TOLVANE_ROOT@", sandbox.SystemRoot());
    ReplaceAll(unit, "@USER_HOME@", sandbox.Home());
    const std::string folder = sandbox.SystemRoot() + "/etc/systemd/system";
    fs::create_directories(folder);
    const std::string path = folder + "/" + ServiceDaemonName();
    // Binary mode keeps the template's line endings; trunc replaces a unit installed earlier.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << unit;
    return path;
}
