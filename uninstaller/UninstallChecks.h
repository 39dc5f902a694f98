#pragma once

// The start of the uninstaller: fills the process-wide settings (the asking user's per-user folder, the
// system folder, the log "TolvaneUninstall.log" in the system's temporary folder, the tool paths of the
// environment file) and looks at what is installed. Only root may go on.
enum class TUninstallStart {
    usInstalled,
    // The system folder or the worker program is missing.
    usNotInstalled,
    // Not running as root: nothing may happen.
    usNotRoot
};

TUninstallStart UninstallInitialisationChecks();
