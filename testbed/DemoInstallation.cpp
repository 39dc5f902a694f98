#include "testbed/DemoInstallation.h"

#include "testbed/FakeVmware.h"
#include "testbed/FakeVolumeTools.h"
#include "testbed/SampleMachine.h"
#include "testbed/ServiceUnit.h"

#include "db/AppDB.h"
#include "db/AppDBBackupTargets.h"
#include "db/AppDBVirtualMachines.h"
#include "jobs/VMBackupJobsReader.h"
#include "process/ProcessSettings.h"
#include "system/Mount.h"
#include "util/AtomicFile.h"

#include <filesystem>
#include <stdexcept>
#include <sys/statvfs.h>

namespace fs = std::filesystem;

namespace {

// A row of "df -P" for the file system that holds sFolder, with its real sizes: the backups of the demo
// take real space there.
TFakeDfRow DfRow(const std::string& sDevice, const std::string& sFolder, const std::string& sMountPoint) {
    struct statvfs fs {};
    if (::statvfs(sFolder.c_str(), &fs) != 0)
        throw std::runtime_error("cannot read the size of the file system of " + sFolder);
    const uint64_t kib = fs.f_frsize / 1024;
    return {sDevice, fs.f_blocks * kib, (fs.f_blocks - fs.f_bfree) * kib, fs.f_bavail * kib, sMountPoint};
}

// The disk as the system would show a second disk mounted beside the start-up disk; the demo's backup
// disk is a folder of the sandbox.
void InstallDemoVolumeTools(const std::string& sFolder, const std::string& sVolume) {
    InstallFakeVolumeTools(
        sFolder,
        "/dev/sda1 on / type ext4 (rw,relatime)\n/dev/sdb1 on " + sVolume +
            " type ext4 (rw,nosuid,nodev,relatime)\n",
        FakeDfOutput({DfRow("/dev/sda1", "/", "/"), DfRow("/dev/sdb1", sVolume, sVolume)}));
}

TSampleMachine DemoMachine(const std::string& sName) {
    TSampleMachine machine(sName);
    machine.disks.push_back(TSampleDisk());
    return machine;
}

} // namespace

TDemoInstallation BuildDemoInstallation(const TSandbox& sandbox) {
    sandbox.CreateDatabase(4);
    sandbox.WriteEnvironmentFile();
    fs::create_directories(sandbox.SystemLogPath());
    WriteFileAtomically(sandbox.SystemLogPath() + "firstRun.tag", "");

    TDemoInstallation demo;
    const TSampleMachine office = DemoMachine("Office Desktop");
    const TSampleMachine web = DemoMachine("Web Server");
    demo.sOfficeName = office.name;
    demo.sOfficeVmx = office.Write(sandbox.Home() + "/Virtual Machines");
    demo.sWebName = web.name;
    demo.sWebVmx = web.Write(sandbox.Home() + "/Virtual Machines");
    // Registered with VMware Fusion and installed as a service, as the desktop application expects them.
    WriteUserInventory(sandbox.Home(), {InventoryEntryFor(office, demo.sOfficeVmx, 1),
                                        InventoryEntryFor(web, demo.sWebVmx, 2)});
    InstallServiceUnit(sandbox);
    const TFakeVmware vmware(sandbox.FakeVmrunPath());
    vmware.Start(demo.sWebVmx);
    vmware.SetToolsState(demo.sWebVmx, "installed");

    demo.sVolume = sandbox.Base() + "/Volumes/Backup";
    fs::create_directories(demo.sVolume + "/Tolvane/Archive");
    demo.sVolumeTools = sandbox.Base() + "/tools";
    InstallDemoVolumeTools(demo.sVolumeTools, demo.sVolume);

    // What the selection window and the targets window store when the user adds the machines and the disk.
    sUserAppSupportPath = sandbox.UserAppSupportPath();
    for (const auto& [machine, vmx] : {std::pair(&office, demo.sOfficeVmx), std::pair(&web, demo.sWebVmx)}) {
        TAppDB::AddVirtualMachine(machine->uuidBios, vmx, machine->name, false);
        TVMBackupJobsReader::addVMtoJobList(vmx);
    }
    const TMountRecord disk = TMount::ItemForMountPoint(demo.sVolume, TMount::Read().mounts);
    if (disk.mountPoint.empty())
        throw std::runtime_error("the stand-in mount tool does not show " + demo.sVolume);
    TAppDB::addBackupTarget(disk);
    TAppDB::disconnectSQLDatabase();
    return demo;
}
