#pragma once

#include <string>

// VMware Fusion's command-line tool vmrun, at the process-wide path sVmrunPath, and the reading of its
// answers. A missing vmrun never raises: the command logs one line and its output is empty. Only the
// standard output counts; the exit status and the error output are not looked at.

// The output of "vmrun -T Fusion list": a count line, then the .vmx path of each running machine.
std::string ListRunningVirtualMachines();
// The output of "vmrun -T Fusion listSnapshots sVmx": a count line, then one snapshot name a line.
std::string ListVirtualMachineSnapshots(const std::string& sVmx);
// Takes and deletes the temporary snapshot; success is judged afterwards by CheckVmHasBackupSnapshot.
void createVirtualMachineSnapshot(const std::string& sVmx, std::string& sOutput);
void deleteVirtualMachineSnapshot(const std::string& sVmx, std::string& sOutput);
// True when vmrun reports the guest tools as "installed".
bool hasVirtualMachineToolsInstalled(const std::string& sVmx);

// True when a line of the list of running machines, outer blanks and the count line aside, names the same
// file as the .vmx path or one that cannot be told from it (util/SameFile.h; a path that is not absolute
// among them): vmrun lists a machine by its real path, the database by the one the user chose, and a
// machine that may be running is never copied without a snapshot.
bool CheckVmIsRunning(const std::string& sVmx);
// True when a line of the machine's snapshot list is the temporary snapshot's name.
bool CheckVmHasBackupSnapshot(const std::string& sVmx);

// True when the output of the list command is an answer of vmrun, which always begins with its count
// line ("Total running VMs: " and a decimal number, letter case aside); empty output or an error text means
// vmrun could not tell which machines run.
bool IsRunningListAnswer(const std::string& sOutput);
