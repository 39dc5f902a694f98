/*
 * Builds the desktop demo in a sandbox. Three fixed sample machines are written to the sandbox's
 * home and listed in the user's inventory. The history demo and the backups demo are then added on
 * top, using their vmx paths. The fake vmrun and the service unit are installed before any machine
 * is written. AddDemoBackups runs last and reads demo.vmxPaths in the order the machines were
 * written.
 */
#include "testbed/DesktopDemo.h"

#include "testbed/DemoBackups.h"
#include "testbed/HistoryDemo.h"
#include "testbed/SampleMachine.h"
#include "testbed/ServiceUnit.h"

namespace {

// Starts from the standard sample machine and replaces only its guest type, memory size, CPU count
// and notes.
TSampleMachine DemoMachine(const std::string& sName, const std::string& sGuest, int iMemory, int iCpus,
                           const std::string& sNotes) {
    TSampleMachine machine = StandardSampleMachine(sName);
    machine.guestOS = sGuest;
    machine.memSize = iMemory;
    machine.numvcpus = iCpus;
    machine.annotation = sNotes;
    return machine;
}

} // namespace

TDesktopDemo BuildDesktopDemo(const TSandbox& sandbox) {
    const std::vector<TSampleMachine> machines = {
        DemoMachine("Office Desktop", "windows9-64", 8192, 4, "Accounting and mail.|0AKeep three copies."),
        DemoMachine("Web Server", "debian10-64", 4096, 2, "Public web site."),
        DemoMachine("Linux Build Host", "ubuntu-64", 16384, 8, ""),
    };
    sandbox.InstallFakeVmware();
    InstallServiceUnit(sandbox);
    TDesktopDemo demo;
    std::vector<TSampleInventoryEntry> inventory;
    for (const TSampleMachine& machine : machines) {
        demo.vmxPaths.push_back(machine.Write(sandbox.Home() + "/Virtual Machines"));
        inventory.push_back(
            InventoryEntryFor(machine, demo.vmxPaths.back(), static_cast<int>(inventory.size()) + 1));
    }
    WriteUserInventory(sandbox.Home(), inventory);
    AddHistoryDemo(sandbox, demo.vmxPaths);
    AddDemoBackups(sandbox, demo);
    return demo;
}
