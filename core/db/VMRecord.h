#pragma once

#include <string>
#include <vector>

// One VirtualMachines row; VMID -1 when the row was not found.
struct TVMRecord {
    int VMID = -1;
    std::string UUIDBios;
    std::string Vmx;
    std::string Name;
    std::string Comment;
    bool Deleted = false;
};

// Machines in VMID order.
using TVMDetailList = std::vector<TVMRecord>;
