/*
 * Checks that WorkerReadCLIParameters sets the debug flags and the library, support and backup
 * paths from an argument list, one table row per list.
 */
#include "tests/support/TestSupport.h"

#include "process/ProcessSettings.h"
#include "worker/run/WorkerCommandLine.h"

#include <gtest/gtest.h>

namespace {

// Flags are trimmed bare words in capitals; in lowercase or with a value they do nothing. Keys
// match in any letter case, the value is what follows the first '=', trimmed, and a repeated key
// keeps its last value.
TEST(WorkerCommandLineTest, ArgumentTable) {
    const struct {
        std::vector<std::string> args;
        bool debug, bke;
        std::string lib, usr, now;
    } cases[] = {
        {{}, false, false, "", "", ""},
        {{" DEBUG ", "BKE"}, true, true, "", "", ""},
        {{"debug", "DEBUG=1", "bke"}, false, false, "", "", ""},
        {{"LibPath=/lib/", "usrapppath=/u/"}, false, false, "/lib/", "/u/", ""},
        {{" BackupNow = /vm/a b.vmx "}, false, false, "", "", "/vm/a b.vmx"},
        {{"usrapppath=/first/", "USRAPPPATH=/second/"}, false, false, "", "/second/", ""},
        {{"libpath=/a=b/"}, false, false, "/a=b/", "", ""},
        {{"other=x", "plain"}, false, false, "", "", ""},
    };
    for (const auto& c : cases) {
        TCoreFixtureState state;
        // Preset so that rows without these arguments show the read clears them.
        sBackupNowVmx = "left over";
        bDebugLogging = true;
        WorkerReadCLIParameters(c.args);
        const std::string what = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(bDebugLogging, c.debug) << what;
        EXPECT_EQ(bDebugBackupEnabled, c.bke) << what;
        EXPECT_EQ(sAppLibraryPath, c.lib) << what;
        EXPECT_EQ(sUserAppSupportPath, c.usr) << what;
        EXPECT_EQ(sBackupNowVmx, c.now) << what;
    }
}

} // namespace
