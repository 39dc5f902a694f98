#pragma once

#include <string>
#include <vector>

// The removal of an installation: the worker's service unloaded and stopped, then its files deleted, in a
// fixed order, each step announced in the log before it acts. A step that fails is logged and kept, and
// the rest goes on. The backups on the backup disks are never touched.

struct TFailedStep {
    std::string sStep;  // the step as the log announced it
    std::string sError; // what went wrong, naming the path
};

struct TUninstallOutcome {
    // The service definition was there before and still is: the worker may still run.
    bool bServiceRemains = false;
    std::vector<TFailedStep> failed;
};

// The steps; bRemoveAll adds the logs, the per-user folder and the uninstaller's own bundle. A service
// command counts as failed only when the service definition was there before (bServiceExisted).
std::vector<TFailedStep> runUninstall(bool bRemoveAll, bool bServiceExisted);

// The steps, then whether the service definition is gone.
TUninstallOutcome removeServiceDaemon(bool bRemoveAll);
