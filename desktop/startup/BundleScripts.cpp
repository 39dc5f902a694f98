/*
 * Sets the executable bit on three scripts in the bundle's library folder, one routine each,
 * through the chmod wrapper with "+x".
 */
#include "desktop/startup/BundleScripts.h"

#include "process/ProcessSettings.h"
#include "shell/ToolWrappers.h"

void makeUninstallExecutable() {
    runChmod(sAppLibraryPath + "uninstall.sh", "+x");
}

void makegetHostIDExecutable() {
    runChmod(sAppLibraryPath + "getHostID.sh", "+x");
}

void makeDisplayLogExecutable() {
    runChmod(sAppLibraryPath + "displayLog.sh", "+x");
}
