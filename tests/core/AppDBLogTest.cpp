/*
 * Tests TAppDB::WriteLog, which appends a row to the Log table for a machine found by its vmx
 * path. One test reads two rows back column by column. The other shows that an unknown path writes
 * no row and leaves one log line instead.
 */
#include "tests/support/DatabaseSupport.h"

#include "db/AppDB.h"
#include "db/AppDBLog.h"
#include "db/AppDBVirtualMachines.h"
#include "util/DateTime.h"

#include <gtest/gtest.h>

namespace {

class AppDBLogTest : public ::testing::Test {
protected:
    TDatabaseFixtureState db;
    // Quotes and a semicolon sit in the path. As the second machine registered, it must be stored
    // as VMID 2.
    const std::string vmx = "/vms/Build \"01\"; x.vmwarevm/Build.vmx";

    void SetUp() override {
        TAppDB::AddVirtualMachine("u0", "/vms/other.vmx", "other", false);
        TAppDB::AddVirtualMachine("u1", vmx, "Build", false);
    }
};

TEST_F(AppDBLogTest, RowCarriesTheMachineCodesAndTheLocalTime) {
    const std::string before = DateTimeToISO(Now());
    TAppDB::WriteLog(vmx, bpBackup, bsSuccess, llDetail, "Backed up 'disk.vmdk'; \"ok\"\nsecond line");
    TAppDB::WriteLog(vmx, bpFinished, bsFailed, llSummary, "Finished");
    const std::string after = DateTimeToISO(Now());

    TSqlStatement q(TAppDB::Connection(),
                    "SELECT \"ID\", \"BackupDateTime\", \"VMID\", \"Process\", \"Status\", "
                    "\"Level\", \"Description\" FROM \"Log\" ORDER BY \"ID\"");
    ASSERT_TRUE(q.Step());
    const long long firstID = q.Int(0);
    const std::string stamp = q.Text(1);
    EXPECT_TRUE(ISOToDateTime(stamp).has_value());
    // 23 characters is the YYYY-MM-DDTHH:MM:SS.mmm form with no zone suffix. That fixed width also
    // lets the bounds below be compared as text.
    EXPECT_EQ(stamp.size(), 23u) << "a local time without Z: " << stamp;
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    EXPECT_EQ(q.Int(2), 2);
    EXPECT_EQ(q.Int(3), 5);
    EXPECT_EQ(q.Int(4), 1);
    EXPECT_EQ(q.Int(5), 1);
    EXPECT_EQ(q.Text(6), "Backed up 'disk.vmdk'; \"ok\"\nsecond line");
    ASSERT_TRUE(q.Step());
    EXPECT_GT(q.Int(0), firstID);
    EXPECT_EQ(q.Int(3), 8);
    EXPECT_EQ(q.Int(4), 2);
    EXPECT_EQ(q.Int(5), 0);
    EXPECT_EQ(q.Text(6), "Finished");
    EXPECT_FALSE(q.Step());
    EXPECT_TRUE(db.DbLog().empty());
}

TEST_F(AppDBLogTest, UnknownMachineWritesNoRow) {
    // The same file name in another folder is not a match: the whole path is compared.
    TAppDB::WriteLog("/vms/Build.vmx", bpStart, bsSuccess, llSummary, "Start");
    EXPECT_EQ(db.QueryInt("SELECT count(*) FROM \"Log\""), 0);
    EXPECT_EQ(db.DbLog(), (std::vector<std::string>{"Unable to find ID for /vms/Build.vmx in WriteLog"}));
}

} // namespace
