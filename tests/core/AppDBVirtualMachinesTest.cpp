/*
 * Tests the VirtualMachines table through TAppDB: adding machines, finding an identifier by path,
 * reading a record by identifier and listing records. Each test starts on the database of
 * TDatabaseFixtureState and uses DbLog to check which calls write log lines and which stay silent.
 */
#include "tests/support/DatabaseSupport.h"

#include "db/AppDB.h"
#include "db/AppDBVirtualMachines.h"

#include <gtest/gtest.h>

namespace {

class AppDBVirtualMachinesTest : public ::testing::Test {
protected:
    TDatabaseFixtureState db;

    long long RowCount() const { return db.QueryInt("SELECT count(*) FROM \"VirtualMachines\""); }
};

TEST_F(AppDBVirtualMachinesTest, NewMachinesGetTheNextIdentifiers) {
    // Identifiers are handed out in the order machines are added, starting at 1, and adding a new
    // machine logs nothing.
    TAppDB::AddVirtualMachine("56 4d 12", "/vms/A.vmwarevm/A.vmx", "A", false);
    TAppDB::AddVirtualMachine("56 4d 34", "/vms/B.vmwarevm/B.vmx", "B", true);
    EXPECT_EQ(TAppDB::VMIDforVirtualMachineVmx("/vms/A.vmwarevm/A.vmx"), 1);
    EXPECT_EQ(TAppDB::VMIDforVirtualMachineVmx("/vms/B.vmwarevm/B.vmx"), 2);

    const TVMRecord b = TAppDB::VMRecordforID(2);
    EXPECT_EQ(b.VMID, 2);
    EXPECT_EQ(b.UUIDBios, "56 4d 34");
    EXPECT_EQ(b.Vmx, "/vms/B.vmwarevm/B.vmx");
    EXPECT_EQ(b.Name, "B");
    EXPECT_EQ(b.Comment, "");
    EXPECT_FALSE(b.Deleted);
    EXPECT_TRUE(db.DbLog().empty());
}

TEST_F(AppDBVirtualMachinesTest, KnownPathIsRenamedOnlyWhenAskedTo) {
    TAppDB::AddVirtualMachine("u1", "/vms/A.vmx", "First", false);
    // A known path with rename false is left alone: no new row, no name change and no log line.
    TAppDB::AddVirtualMachine("u2", "/vms/A.vmx", "Second", false);
    EXPECT_EQ(RowCount(), 1);
    EXPECT_EQ(TAppDB::VMRecordforID(1).Name, "First");
    EXPECT_TRUE(db.DbLog().empty());

    // With rename true, only the name changes. The UUID from the first add stays, and one line is
    // logged.
    TAppDB::AddVirtualMachine("u3", "/vms/A.vmx", "Third", true);
    EXPECT_EQ(RowCount(), 1);
    const TVMRecord a = TAppDB::VMRecordforID(1);
    EXPECT_EQ(a.Name, "Third");
    EXPECT_EQ(a.UUIDBios, "u1");
    EXPECT_EQ(db.DbLog(),
              (std::vector<std::string>{"The VM /vms/A.vmx is already in our database, updating name."}));
}

TEST_F(AppDBVirtualMachinesTest, PathsAreStoredAndFoundExactlyAsWritten) {
    // Quotes, a semicolon followed by SQL text, line breaks and LIKE wildcards must be stored and
    // matched as plain data.
    const std::string odd[] = {
        "/vms/it's \"quoted\"; DROP TABLE \"VirtualMachines\"; --.vmx",
        "/vms/line\nbreak\r.vmx",
        "/vms/100% _match_.vmx",
    };
    for (const std::string& path : odd)
        TAppDB::AddVirtualMachine("uuid", path, "name;'\"\n", false);
    for (size_t i = 0; i < std::size(odd); ++i) {
        EXPECT_EQ(TAppDB::VMIDforVirtualMachineVmx(odd[i]), static_cast<int>(i) + 1);
        EXPECT_EQ(TAppDB::VMRecordforID(static_cast<int>(i) + 1).Vmx, odd[i]);
        EXPECT_EQ(TAppDB::VMRecordforID(static_cast<int>(i) + 1).Name, "name;'\"\n");
    }
    // Case, blanks and wildcards count: these are other machines.
    for (const char* other : {"/VMS/it's \"quoted\"; DROP TABLE \"VirtualMachines\"; --.vmx",
                              "/vms/line\nbreak\r.vmx ", "/vms/100x xmatchx.vmx", "/vms/line"})
        EXPECT_EQ(TAppDB::VMIDforVirtualMachineVmx(other), -1) << other;
}

TEST_F(AppDBVirtualMachinesTest, MissingIdentifierGivesTheEmptyRecordAndALogLine) {
    // A missing identifier gives VMID -1 with empty fields, plus one log line naming the
    // identifier.
    const TVMRecord none = TAppDB::VMRecordforID(7);
    EXPECT_EQ(none.VMID, -1);
    EXPECT_EQ(none.Vmx, "");
    EXPECT_EQ(none.Name, "");
    EXPECT_FALSE(none.Deleted);
    EXPECT_EQ(db.DbLog(), (std::vector<std::string>{"Unable to find ID for 7 in VMRecordforID"}));
}

TEST_F(AppDBVirtualMachinesTest, ListStopsAtTheFirstMissingIdentifier) {
    EXPECT_TRUE(TAppDB::VMDetailList().empty());
    // Identifier 3 is absent, so the list reads 1 and 2 and stops at the gap; 4 and 5 never
    // appear.
    db.Exec(
        "INSERT INTO \"VirtualMachines\" (\"VMID\", \"UUID.Bios\", \"Vmx\", \"Name\", \"Deleted\") VALUES "
        "(1, 'u1', '/vms/1.vmx', 'one', 'N'), (2, 'u2', '/vms/2.vmx', 'two', 'Y'), "
        "(4, 'u4', '/vms/4.vmx', 'four', 'N'), (5, 'u5', '/vms/5.vmx', 'five', 'y')");
    const TVMDetailList list = TAppDB::VMDetailList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].VMID, 1);
    EXPECT_EQ(list[0].Name, "one");
    EXPECT_FALSE(list[0].Deleted);
    // Deleted machines are listed; the callers filter.
    EXPECT_EQ(list[1].VMID, 2);
    EXPECT_TRUE(list[1].Deleted);
    // A stored lower-case y does not read as deleted; only the exact text Y does.
    EXPECT_FALSE(TAppDB::VMRecordforID(5).Deleted);
}

} // namespace
