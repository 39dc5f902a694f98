// The desktop application on the built-in demo's sandbox (HOME and TOLVANE_ROOT point there): Tolvane's own
// start and windows, with the demo's stand-in mount and df in place of the system's once the start has
// found its tools, so that the demo's backup disk, a folder of the sandbox, shows as the mounted disk it
// stands for. usage: tolvaneDemoDesktop VOLUME-TOOLS-FOLDER
#include "testbed/FakeVolumeTools.h"

#include "desktop/app/ProgramBody.h"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: tolvaneDemoDesktop VOLUME-TOOLS-FOLDER\n";
        return 2;
    }
    const std::string tools = argv[1];
    return RunTolvane(argc, argv, std::string(TOLVANE_BUNDLE_DIR) + "/Contents/MacOS/Tolvane",
                      [&tools] { UseFakeVolumeTools(tools); });
}
