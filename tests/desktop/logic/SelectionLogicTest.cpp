/*
 * Tests the choices the machine selection view makes without a window. It checks which picture
 * belongs to each guest code, how note text is split into lines, what facts an unreadable machine
 * shows, how the home folder is shortened to "~", and which row stays selected after the machine
 * list is refreshed.
 */
#include "desktop/selection/GuestPictures.h"
#include "desktop/selection/MachineFacts.h"
#include "desktop/selection/MachineList.h"

#include <gtest/gtest.h>

namespace {

// Many codes share one picture, for example every Windows code or both Red Hat codes. Any code not
// recognised, including "no-such-guest", falls back to vmware.png.
TEST(GuestPictureTest, OnePictureForEachGuestCode) {
    const struct {
        const char* code;
        const char* picture;
    } cases[] = {
        {"windows9-64", "distributions-windows.png"},
        {"winxppro", "distributions-windows.png"},
        {"darwin17-64", "distributions-mac-2.png"},
        {"debian9-64", "distributions-debian.png"},
        {"fedora-64", "distributions-fedora.png"},
        {"mandriva", "distributions-mandriva_linux.png"},
        {"opensuse-64", "distributions-opensuse_linux.png"},
        {"rhel7-64", "distributions-redhat.png"},
        {"redhat", "distributions-redhat.png"},
        {"sles12-64", "distributions-suse-2.png"},
        {"suse", "distributions-suse-2.png"},
        {"ubuntu-64", "os-linux.png"},
        {"other3xlinux-64", "os-linux.png"},
        {"solaris10-64", "distributions-solaris.png"},
        {"freebsd-64", "distributions-freebsd-2.png"},
        {"dos", "distributions-ms_dos.png"},
        {"other", "vmware.png"},
        {"ecomstation", "vmware.png"},
        {"netware6", "vmware.png"},
        {"vmkernel7", "vmware.png"},
        {"no-such-guest", "vmware.png"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(GuestPictureFile(guestOSfromcode(c.code)), c.picture) << c.code;
}

// Only "|0A" splits a line. A trailing "|0A" adds no empty last line, leading ones give empty
// lines, and any other "|xx" sequence stays as literal text.
TEST(MachineFactsTest, NotesDecodeTheirLineBreaksOnly) {
    using V = std::vector<std::string>;
    EXPECT_EQ(AnnotationLines(""), V{});
    EXPECT_EQ(AnnotationLines("one line"), V{"one line"});
    EXPECT_EQ(AnnotationLines("a|0Ab"), (V{"a", "b"}));
    EXPECT_EQ(AnnotationLines("first|0Asecond|0A"), (V{"first", "second"}));
    EXPECT_EQ(AnnotationLines("|0A|0Aafter two empty"), (V{"", "", "after two empty"}));
    EXPECT_EQ(AnnotationLines("tab|09stays|0D"), V{"tab|09stays|0D"});
}

TEST(MachineFactsTest, UnreadableMachineShowsBareLabelsTheLocationAndTheUnreadablePicture) {
    // An empty TvmxHardwareData leaves every label without a value and gives the unreadable
    // picture; the location still has the home folder replaced by "~".
    const TMachineFacts facts =
        DescribeMachine("/home/me/VMs/Gone.vmx", TvmxHardwareData(), 12345, "/home/me");
    EXPECT_EQ(facts.sMachine, "Machine:");
    EXPECT_EQ(facts.sGuestOS, "Guest OS:");
    EXPECT_EQ(facts.sCPU, "CPU:");
    EXPECT_EQ(facts.sMemory, "Memory:");
    EXPECT_EQ(facts.sDiskSize, "Disk size:");
    EXPECT_EQ(facts.sLocation, "Location: ~/VMs/Gone.vmx");
    EXPECT_EQ(facts.sPicture, "emblem-unreadable.png");
    EXPECT_TRUE(facts.notes.empty());
}

TEST(MachineFactsTest, LocationShortensOnlyTheHomeFolderItself) {
    EXPECT_EQ(ShortMachineLocation("/home/me/VMs/A.vmx", "/home/me"), "~/VMs/A.vmx");
    // The home folder is shortened only when it ends at a path separator, so "/home/mel" is not
    // taken as "/home/me".
    EXPECT_EQ(ShortMachineLocation("/home/mel/VMs/A.vmx", "/home/me"), "/home/mel/VMs/A.vmx");
    EXPECT_EQ(ShortMachineLocation("/Volumes/External/A.vmx", "/home/me"), "/Volumes/External/A.vmx");
}

// The previous row stays selected while it is below the new count. Otherwise the first row is
// selected, or -1 when the list is empty; for example, previous 3 of 2 rows gives 0, and previous
// -1 of 3 rows gives 0.
TEST(MachineListTest, SelectionAfterARefreshKeepsTheRowWhileTheListHasIt) {
    const struct {
        int previous, count, selected;
    } cases[] = {
        {-1, 0, -1}, {-1, 3, 0}, {0, 0, -1}, {1, 3, 1}, {2, 3, 2}, {3, 2, 0}, {2, 2, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SelectionAfterRefresh(c.previous, c.count), c.selected) << c.previous << " of " << c.count;
}

} // namespace
