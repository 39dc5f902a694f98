#pragma once

#include <string>

// The process-wide settings that every routine of the core reads; each program fills them at its start.
// All texts start empty and all flags false.

inline bool bDebugLogging = false;
inline bool bDarkMode = false;

inline std::string sHomePath;
inline std::string sAppName;
inline std::string sAppBundlePath;
inline std::string sAppLibraryPath;
inline std::string sAppResourcesPath;
inline std::string sAppVersion;
inline std::string sUserAppSupportPath;
inline std::string sUserAppLogPath;
inline std::string sAppLogFileName;
inline std::string sSystemAppSupportPath;
inline std::string sSystemLogPath;
inline std::string sSystemLogFileName;
inline std::string sProgName;
inline std::string sFusionBundlePath;

inline std::string sVmrunPath;
inline std::string sRsyncPath;
inline std::string sTarPath;
inline std::string sZipPath;
inline std::string sUnzipPath;
inline std::string sDfPath;
inline std::string sMountPath;
inline std::string sChmodPath;
inline std::string sChownPath;
inline std::string sIdPath;
inline std::string sMd5Path;
inline std::string sLaunchCtlPath;
inline std::string sCpPath;

// Puts every setting back to its start value (tests, and each program before it fills them).
void ResetProcessSettings();
