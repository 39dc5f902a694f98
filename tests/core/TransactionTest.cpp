#include "tests/support/DatabaseSupport.h"

#include "db/AppDB.h"
#include "db/AppDBArchive.h"
#include "db/AppDBVirtualMachines.h"
#include "db/DbTransaction.h"
#include "db/StatusCodes.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdexcept>

namespace {

class TransactionTest : public ::testing::Test {
protected:
    TDatabaseFixtureState db;
    const std::string vmx = "/VMs/Mail.vmwarevm/Mail.vmx";

    void SetUp() override { TAppDB::AddVirtualMachine("u", vmx, "Mail", false); }
    // One archive row with one file row.
    void AddArchive(int iNumber) const {
        const int id = TAppDB::AddBackupArchive(vmx, 0, bsImported, "/Volumes/B",
                                                "/Volumes/B/Tolvane/Archive/" + std::to_string(iNumber) + "/",
                                                5, 10, Now());
        TAppDB::AddFileToArchiveDetails(id, 1, "Mail.vmx", 10, "");
    }
    long long ArchiveRows() const {
        return db.QueryInt("SELECT count(*) FROM BackupArchive") +
               db.QueryInt("SELECT count(*) FROM BackupArchiveDetails");
    }
    static TDbTransaction::TKind Write() { return TDbTransaction::tkWrite; }
};

TEST_F(TransactionTest, RowsLandTogetherOnlyWhenCommitted) {
    {
        TDbTransaction transaction(TAppDB::Connection(), Write());
        AddArchive(1);
    }
    EXPECT_EQ(ArchiveRows(), 0);
    {
        TDbTransaction transaction(TAppDB::Connection(), Write());
        AddArchive(1);
        transaction.Commit();
    }
    EXPECT_EQ(ArchiveRows(), 2);
}

// A transaction made inside another is a savepoint: without its Commit it undoes only its own writes, and
// with it its writes still land only with the outer transaction's.
TEST_F(TransactionTest, NestedOnesUndoTheirOwnWritesAndLandWithTheOuterOne) {
    const struct {
        bool innerCommits, outerCommits;
        long long rows;
    } cases[] = {{false, true, 2}, {true, true, 4}, {true, false, 0}, {false, false, 0}};
    for (const auto& c : cases) {
        db.Exec("DELETE FROM BackupArchiveDetails");
        db.Exec("DELETE FROM BackupArchive");
        {
            TDbTransaction outer(TAppDB::Connection(), Write());
            AddArchive(1);
            {
                TDbTransaction inner(TAppDB::Connection(), TDbTransaction::tkRead);
                AddArchive(2);
                if (c.innerCommits)
                    inner.Commit();
            }
            EXPECT_FALSE(sqlite3_get_autocommit(TAppDB::Connection())) << "the outer one stays open";
            if (c.outerCommits)
                outer.Commit();
        }
        EXPECT_EQ(ArchiveRows(), c.rows) << c.innerCommits << c.outerCommits;
        EXPECT_TRUE(sqlite3_get_autocommit(TAppDB::Connection()));
    }
}

// A step that fails inside a larger one undoes itself; the larger one decides whether the rest lands.
TEST_F(TransactionTest, AFailedStepInsideAnotherUndoesOnlyItself) {
    const auto failingStep = [&] {
        TDbTransaction step(TAppDB::Connection(), Write());
        AddArchive(2);
        throw std::runtime_error("the step fails");
    };
    {
        TDbTransaction outer(TAppDB::Connection(), Write());
        AddArchive(1);
        EXPECT_THROW(failingStep(), std::runtime_error);
        outer.Commit();
    }
    EXPECT_EQ(ArchiveRows(), 2);
    EXPECT_EQ(db.QueryText("SELECT TargetPath FROM BackupArchive"), "/Volumes/B/Tolvane/Archive/1/");

    const auto failingWhole = [&] {
        TDbTransaction outer(TAppDB::Connection(), Write());
        AddArchive(3);
        failingStep();
        outer.Commit();
    };
    EXPECT_THROW(failingWhole(), std::runtime_error);
    EXPECT_EQ(ArchiveRows(), 2);
}

// The write lock is taken at the start: another connection cannot begin a write meanwhile.
TEST_F(TransactionTest, AWriteTransactionHoldsTheWriteLockFromItsStart) {
    const TOtherConnection other = OpenOtherConnection(TAppDB::DatabasePath());
    ASSERT_TRUE(other);
    {
        TDbTransaction transaction(TAppDB::Connection(), Write());
        EXPECT_EQ(sqlite3_exec(other.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_BUSY);
    }
    EXPECT_EQ(sqlite3_exec(other.get(), "BEGIN IMMEDIATE; COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
}

// The process's connection closed while a transaction is open (the end of the program closes it before
// the stack unwinds): the transaction touches the closed connection no more, and nothing of it landed.
TEST_F(TransactionTest, AClosedConnectionIsLeftAlone) {
    {
        TDbTransaction transaction(TAppDB::Connection(), Write());
        AddArchive(1);
        TAppDB::disconnectSQLDatabase();
    }
    TAppDB::connectToSQLDatabase();
    EXPECT_EQ(ArchiveRows(), 0);
}

} // namespace
