#include "tests/support/DatabaseSupport.h"

#include "db/AppDBArchive.h"
#include "db/AppDBVirtualMachines.h"
#include "db/StatusCodes.h"
#include "db/Transaction.h"

#include <gtest/gtest.h>

namespace {

long long ArchiveRows(const TDatabaseFixtureState& db) {
    return db.QueryInt("SELECT count(*) FROM BackupArchive") +
           db.QueryInt("SELECT count(*) FROM BackupArchiveDetails");
}

TEST(TransactionTest, RowsLandTogetherOnlyWhenCommitted) {
    TDatabaseFixtureState db;
    const std::string vmx = "/VMs/Mail.vmwarevm/Mail.vmx";
    TAppDB::AddVirtualMachine("u", vmx, "Mail", false);
    const auto addArchive = [&] {
        const int id = TAppDB::AddBackupArchive(vmx, 0, bsImported, "/Volumes/B",
                                                "/Volumes/B/Tolvane/Archive/1/", 5, 10, Now());
        TAppDB::AddFileToArchiveDetails(id, 1, "Mail.vmx", 10, "");
    };
    {
        TDatabaseTransaction transaction;
        addArchive();
    }
    EXPECT_EQ(ArchiveRows(db), 0);
    {
        TDatabaseTransaction transaction;
        addArchive();
        transaction.Commit();
    }
    EXPECT_EQ(ArchiveRows(db), 2);
}

} // namespace
