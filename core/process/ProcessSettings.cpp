/*
 * Puts the process-wide settings of process/ProcessSettings.h back to their start values: both
 * flags false and every listed text cleared.
 */
#include "process/ProcessSettings.h"

void ResetProcessSettings() {
    bDebugLogging = false;
    bDarkMode = false;
    // The loop takes the address of each text, so it clears the globals themselves; a setting
    // added to the header keeps its value here unless it is added to this list too.
    for (std::string* s : {&sHomePath,
                           &sAppName,
                           &sAppBundlePath,
                           &sAppLibraryPath,
                           &sAppResourcesPath,
                           &sAppVersion,
                           &sUserAppSupportPath,
                           &sUserAppLogPath,
                           &sAppLogFileName,
                           &sSystemAppSupportPath,
                           &sSystemLogPath,
                           &sSystemLogFileName,
                           &sProgName,
                           &sFusionBundlePath,
                           &sVmrunPath,
                           &sRsyncPath,
                           &sTarPath,
                           &sZipPath,
                           &sUnzipPath,
                           &sDfPath,
                           &sMountPath,
                           &sChmodPath,
                           &sChownPath,
                           &sIdPath,
                           &sMd5Path,
                           &sLaunchCtlPath,
                           &sCpPath})
        s->clear();
}
