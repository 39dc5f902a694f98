#pragma once

#include "testbed/ChildProcess.h"
#include "tests/support/SampleArchive.h"
#include "tests/support/TestSupport.h"
#include "tests/support/worker/BackupSupport.h"
#include "types/SharedTypes.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The real worker, started as root, serves a sandbox whose home (the per-user folder with the database and
// the settings, the machines) and backup disk belong to an unprivileged account. Files and folders of
// root's stand beside them as what a hostile user would aim at: no run may change any of them, and what
// only root may read never reaches the worker's output.
class TUserOwnedSandboxTest : public ::testing::Test {
public:
    static inline const std::string cSecret = "root's secret, never to leave its folder";

    std::optional<TTestAccount> account = UnprivilegedAccount();
    std::unique_ptr<TBackupFixtureState> fixture;
    // Root's folder of victims, a folder in it and a file in it that only root may read (cSecret).
    std::string victims, rootOnly, secret;

    void SetUp() override;

    std::string Home() const { return fixture->db.sandbox.Home(); }
    // An archive of the machine on its backup disk, as the user's.
    TSampleArchive Archive(int iDay, bool bHot = false) const;
    // A job of the fixture's machine, due a minute ago.
    void Queue(int ArchiveID, TJobType eType, const std::string& sTarget = "") const;
    // The same for another machine's configuration path.
    void QueueFor(const std::string& sVmx, int ArchiveID, TJobType eType,
                  const std::string& sTarget = "") const;
    // Runs the worker over what is queued; nothing of root's may change meanwhile, and the secret may not
    // reach the worker's output.
    TChildResult RunWorker(const std::vector<std::string>& extraArgs = {}, int iCycles = 4) const;
    // "<status> <information>" of the archive's row.
    static std::string Outcome(int ArchiveID);
};

// Whether any regular file below the folder, the folder skip and what lies below it aside, holds the text
// (links are not followed).
bool AnyFileHolds(const std::string& sFolder, const std::string& sText, const std::string& sSkip = "");
// A file only root may read or write.
void RootOnlyFile(const std::string& sPath, const std::string& sText);
