#include "platform/ServiceDaemon.h"

#include "platform/SystemRoot.h"
#include "util/FileSystem.h"

std::string ServiceDaemonFilePath() {
    return TSystemRoot::Path("/Library/LaunchDaemons/com.quorvex.launchd.tolvane.plist");
}

bool ServiceDaemonFileExists() {
    return FileExists(ServiceDaemonFilePath());
}
