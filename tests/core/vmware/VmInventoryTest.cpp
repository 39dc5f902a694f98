/*
 * Tests TvmInventory, which reads the numbered vmlist entries of an inventory file into a TvmList
 * and finds the user and shared inventories under the home folder and the system root. Entry n
 * lands at index n-1, and missing numbers leave empty entries. Texts come from
 * KeyValueInventoryText or are written raw through the fixture's ReadText, and the fixture's
 * notices record what the reader tells the user, such as an unknown state.
 */
#include "testbed/SampleMachine.h"
#include "testbed/Sandbox.h"
#include "tests/support/TestSupport.h"

#include "process/ProcessSettings.h"
#include "vmware/vmInventory.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Fills only the fields these tests look at; the rest keep the defaults of TSampleInventoryEntry.
TSampleInventoryEntry Entry(int number, const std::string& config, const std::string& name,
                            const std::string& state = "normal", int itemID = 0) {
    TSampleInventoryEntry e;
    e.number = number;
    e.config = config;
    e.displayName = name;
    e.state = state;
    e.itemID = itemID;
    return e;
}

class VmInventoryTest : public ::testing::Test {
protected:
    TCoreFixtureState state;

    // Every call rewrites the same file, so each read sees only the latest text.
    TvmList ReadText(const std::string& text) {
        const std::string path = state.temp.File("vmInventory");
        WriteFileText(path, text);
        return TvmInventory::Read(path);
    }
};

TEST_F(VmInventoryTest, EntriesReadBackInNumberOrder) {
    TSampleInventoryEntry first{1,    "/vms/A.vmwarevm/A.vmx", "A", "normal", "56 4d aa", 11, 2, 3, 8, true,
                                false};
    TSampleInventoryEntry second{2,   "/vms/B.vmwarevm/B.vmx", "B", "Paused", "56 4d bb", 12, 0, 0, 8, false,
                                 true};
    // Entry 1 lands at index 0 and entry 2 at index 1.
    const TvmList list = ReadText(KeyValueInventoryText({first, second}));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].config, "/vms/A.vmwarevm/A.vmx");
    EXPECT_EQ(list[0].DisplayName, "A");
    EXPECT_EQ(list[0].ParentID, 2);
    EXPECT_EQ(list[0].ItemID, 11);
    EXPECT_EQ(list[0].SeqID, 3);
    EXPECT_EQ(list[0].CfgVersion, 8);
    EXPECT_TRUE(list[0].IsFavorite);
    EXPECT_FALSE(list[0].IsClone);
    EXPECT_EQ(list[0].State, vlNormal);
    EXPECT_EQ(list[0].UUID, "56 4d aa");
    EXPECT_EQ(list[1].State, vlPaused);
    EXPECT_TRUE(list[1].IsClone);
    EXPECT_TRUE(state.notices.empty());
}

TEST_F(VmInventoryTest, GapsGiveEmptyEntriesAndAnUnknownStateIsToldOnce) {
    const TvmList list = ReadText(KeyValueInventoryText(
        {Entry(1, "/vms/A.vmx", "A", "suspended", 1), Entry(3, "/vms/C.vmx", "C", "Locked", 3)}));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].State, vlNormal);
    EXPECT_TRUE(list[1].config.empty());
    EXPECT_TRUE(list[1].DisplayName.empty());
    EXPECT_EQ(list[1].ItemID, 0);
    EXPECT_EQ(list[1].State, vlNormal);
    EXPECT_EQ(list[2].DisplayName, "C");
    EXPECT_EQ(list[2].State, vlLocked);
    ASSERT_EQ(state.notices.size(), 1u);
    EXPECT_EQ(state.notices[0].first, TNoticeKind::nkInformation);
    EXPECT_EQ(state.notices[0].second,
              "unknown vmlist type: suspended\nPlease tell the developer about this screen.");
}

TEST_F(VmInventoryTest, StatesReadWithoutRegardToCase) {
    // States are trimmed and compared without regard to case, and an empty state reads as normal
    // without a notice.
    const std::pair<const char*, TvmState> cases[] = {{"", vlNormal},
                                                      {"Normal", vlNormal},
                                                      {" paused ", vlPaused},
                                                      {"LOCKED", vlLocked},
                                                      {"broken", vlBroken}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(vlState(text), expected) << text;
    EXPECT_TRUE(state.notices.empty());
}

TEST_F(VmInventoryTest, EmptyOrMissingInventoriesGiveNoEntries) {
    EXPECT_TRUE(ReadText("").empty());
    // Keys that are not vmlist entries give no entries.
    EXPECT_TRUE(ReadText(".encoding = \"UTF-8\"\nindex0.field0.name = \"guestOS\"\n").empty());
    // An entry numbered 0 on its own gives no entries either.
    EXPECT_TRUE(ReadText("vmlist0.config = \"/x.vmx\"\n").empty());
    EXPECT_TRUE(TvmInventory::Read(state.temp.File("missing")).empty());
}

TEST_F(VmInventoryTest, HugeEntryNumbersAreNotAllocated) {
    // The huge number is passed over rather than used to size the list. The two entries are then
    // the gap at index 0 and entry 2 at index 1.
    const TvmList list = ReadText("vmlist2.config = \"/a.vmx\"\nvmlist2147483647.config = \"/b.vmx\"\n");
    EXPECT_EQ(list.size(), 2u);
}

TEST_F(VmInventoryTest, UserListComesFromTheHomeAndSharedListFromTheRoot) {
    TSandbox sandbox(state.temp.Path());
    sandbox.ApplyToProcess();
    // Points the user inventory lookup at the sandbox home, while the shared inventory is looked
    // for under the sandbox's SystemRoot.
    sHomePath = sandbox.Home();
    // Neither inventory file exists yet.
    EXPECT_FALSE(TvmInventory::HasVirtualMachines());

    WriteSharedInventory(sandbox.SystemRoot(), {Entry(1, "/shared/S.vmx", "Shared one")});
    EXPECT_TRUE(TvmInventory::HasVirtualMachines());
    const TvmList shared = TvmInventory::ReadVirtualMachineList(vlSharedList);
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0].DisplayName, "Shared one");
    EXPECT_TRUE(TvmInventory::ReadVirtualMachineList(vlUserList).empty());

    // An entry counts even when all its fields are empty; the shared list is then not needed.
    WriteUserInventory(sandbox.Home(), {});
    WriteFileText(UserInventoryPath(sandbox.Home()), "vmlist1.unknownKey = \"x\"\n");
    // With the shared file gone, a user list of one entry is still enough for HasVirtualMachines
    // to return true.
    std::filesystem::remove(SharedInventoryPath(sandbox.SystemRoot()));
    EXPECT_TRUE(TvmInventory::HasVirtualMachines());
    ASSERT_EQ(TvmInventory::ReadVirtualMachineList(vlUserList).size(), 1u);
}

} // namespace
