#pragma once

#include "vmware/KeyValueReader.h"

#include <cstdint>
#include <string>
#include <vector>

enum TvmState : uint8_t { vlNormal, vlPaused, vlLocked, vlBroken };
enum TvmListType : uint8_t { vlUserList, vlSharedList };

// One machine registered with VMware Fusion.
struct TvmInventoryData {
    // The .vmx path.
    std::string config;
    std::string DisplayName;
    int ParentID = 0;
    int ItemID = 0;
    int SeqID = 0;
    bool IsFavorite = false;
    bool IsClone = false;
    int CfgVersion = 0;
    TvmState State = vlNormal;
    std::string UUID;

    void Clear() { *this = TvmInventoryData(); }
};

using TvmList = std::vector<TvmInventoryData>;

// Inventory numbers above this are passed over: they give the length of the list.
constexpr int cMaxInventoryNumber = 9999;

// The state for an inventory's "State" text; an unknown one is reported through the notifier and reads
// as vlNormal.
TvmState vlState(const std::string& text);
// The value of "vmlist" + (i + 1) + "." + name.
std::string findvmList(const TKeyValueLines& slIni, const std::string& name, int i);

namespace TvmInventory {

// The user's or the shared inventory, entries unfiltered in the order of their numbers.
TvmList ReadVirtualMachineList(TvmListType ListType);
// True when the user list has an entry, else whether the shared list has one.
bool HasVirtualMachines();
// An inventory of the key-value kind; empty when the file is missing or unreadable. A number without keys
// gives an empty entry.
TvmList Read(const std::string& sFileName);

} // namespace TvmInventory
