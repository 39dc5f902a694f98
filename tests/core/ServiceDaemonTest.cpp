// Where the desktop and the uninstaller look for the worker's service.
#include "tests/support/SavedEnvironment.h"
#include "tests/support/TestSupport.h"

#include "platform/ServiceDaemon.h"
#include "platform/SystemRoot.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

TEST(ServiceDaemonTest, LooksForTheSystemdUnitBelowTheSystemRoot) {
    // Restores TOLVANE_ROOT when the test ends, so later tests see the environment they started
    // with.
    const TSavedEnvironment savedEnvironment;
    TTempDir temp;
    ::setenv("TOLVANE_ROOT", temp.Path().c_str(), 1);
    // Reload runs after setenv, so the new root is used before any path is asked for.
    TSystemRoot::Reload();
    // The unit path is the root followed by /etc/systemd/system/ and the service name checked
    // below.
    EXPECT_EQ(ServiceDaemonFilePath(), temp.Path() + "/etc/systemd/system/tolvane-worker.service");
    EXPECT_EQ(ServiceDaemonName(), "tolvane-worker.service");
    EXPECT_FALSE(ServiceDaemonFileExists());
    fs::create_directories(temp.Path() + "/etc/systemd/system");
    WriteFileText(ServiceDaemonFilePath(), "[Unit]\n");
    EXPECT_TRUE(ServiceDaemonFileExists());
}

} // namespace
