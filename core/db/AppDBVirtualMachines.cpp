/*
 * Adds and reads rows of VirtualMachines, matching machines by their exact .vmx path. The readers
 * share one column list and VMRecordFromRow, which relies on the columns arriving in cVMColumns
 * order. When several rows share a path, the lowest VMID is the one that gets looked up and
 * renamed.
 */
#include "db/AppDBVirtualMachines.h"

#include "db/AppDB.h"
#include "log/LogWriter.h"

namespace {

const char* const cVMColumns = "\"VMID\", \"UUID.Bios\", \"Vmx\", \"Name\", \"Comment\", \"Deleted\"";

TVMRecord VMRecordFromRow(const TSqlStatement& q) {
    TVMRecord vm;
    vm.VMID = static_cast<int>(q.Int(0));
    vm.UUIDBios = q.Text(1);
    vm.Vmx = q.Text(2);
    vm.Name = q.Text(3);
    vm.Comment = q.Text(4);
    vm.Deleted = TAppDB::FlagIsSet(q.Text(5));
    return vm;
}

std::string SelectVMs(const char* sWhere) {
    return std::string("SELECT ") + cVMColumns + " FROM \"VirtualMachines\" " + sWhere;
}

} // namespace

namespace TAppDB {

void AddVirtualMachine(const std::string& sUUIDBios, const std::string& sVmx, const std::string& sName,
                       bool bUpdate) {
    // One statement, so the check for the path and the append cannot be split by another writer.
    TSqlStatement add(Connection(), "INSERT INTO \"VirtualMachines\" (\"UUID.Bios\", \"Vmx\", \"Name\") "
                                    "SELECT ?1, ?2, ?3 WHERE NOT EXISTS "
                                    "(SELECT 1 FROM \"VirtualMachines\" WHERE \"Vmx\" = ?2)");
    add.Bind(1, sUUIDBios).Bind(2, sVmx).Bind(3, sName).Execute();
    // A newly inserted row, or bUpdate false, ends the call here. Only an existing path with
    // bUpdate set goes on to the rename.
    if (add.Changes() > 0 || !bUpdate)
        return;
    TSqlStatement rename(Connection(), "UPDATE \"VirtualMachines\" SET \"Name\" = ?1 WHERE \"VMID\" = "
                                       "(SELECT MIN(\"VMID\") FROM \"VirtualMachines\" WHERE \"Vmx\" = ?2)");
    rename.Bind(1, sName).Bind(2, sVmx).Execute();
    // This line is logged whenever the rename runs, even when the name did not change.
    WriteTextLogLine("The VM " + sVmx + " is already in our database, updating name.");
}

int VMIDforVirtualMachineVmx(const std::string& sVmx) {
    TSqlStatement q(Connection(), "SELECT MIN(\"VMID\") FROM \"VirtualMachines\" WHERE \"Vmx\" = ?1");
    q.Bind(1, sVmx);
    // MIN over no matching rows gives NULL, which is mapped to -1.
    return q.Step() && !q.IsNull(0) ? static_cast<int>(q.Int(0)) : -1;
}

TVMRecord VMRecordforID(int VMID) {
    TSqlStatement q(Connection(), SelectVMs("WHERE \"VMID\" = ?1").c_str());
    q.Bind(1, VMID);
    if (q.Step())
        return VMRecordFromRow(q);
    WriteTextLogLine("Unable to find ID for " + std::to_string(VMID) + " in VMRecordforID");
    // The empty braces return a default TVMRecord, which the header gives a VMID of -1.
    return {};
}

TVMDetailList VMDetailList() {
    TSqlStatement q(Connection(), SelectVMs("WHERE \"VMID\" >= 1 ORDER BY \"VMID\"").c_str());
    TVMDetailList list;
    // The numbers run from 1 without gaps; a gap ends the list as a lookup of the missing number would.
    while (q.Step()) {
        TVMRecord vm = VMRecordFromRow(q);
        // Rows 1, 2 and 4 give a list of two: at VMID 4 the list size is 2, so 3 is expected and
        // the loop stops.
        if (vm.VMID != static_cast<int>(list.size()) + 1)
            break;
        list.push_back(std::move(vm));
    }
    return list;
}

} // namespace TAppDB
