/*
 * Runs the bundle script from the library folder and turns its trimmed output into the message for
 * the user. It has a separate message for a missing script and for an empty output.
 */
#include "desktop/mainwindow/SupportBundle.h"

#include "process/ProcessSettings.h"
#include "shell/Shell.h"
#include "shell/ToolWrappers.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"

std::string CreateSupportBundle() {
    const std::string script = sAppLibraryPath + "createSupportBundle.sh";
    if (!FileExists(script))
        return cSupportBundleScriptMissing;
    // The script is given execute permission before it is run.
    runChmod(script, "+x");
    std::string output;
    TShell::RunScript(script, {}, output, ToolLimits(TTool::tlSupportBundle));
    output = Trim(output);
    // Output made only of whitespace counts as no output.
    if (output.empty())
        return cSupportBundleNoOutput;
    return "Created the following support bundle on your desktop:\n" + output + "\n" +
           "Please send that to support to help analyze your problems.";
}
