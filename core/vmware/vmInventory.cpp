/*
 * Lists the machines in the user's or the shared inventory file. Read loads the key-value file,
 * asks for the highest vmlist number and builds one entry per number with ReadEntry. ReadEntry
 * reads each field through findvmList and converts the text with vlInt, vlBool or vlState.
 */
#include "vmware/vmInventory.h"

#include "platform/Notifier.h"
#include "platform/SystemRoot.h"
#include "process/ProcessSettings.h"
#include "util/StringUtil.h"

namespace {

std::string InventoryPath(TvmListType ListType) {
    if (ListType == vlUserList)
        return sHomePath + "/Library/Application Support/VMware Fusion/vmInventory";
    return TSystemRoot::Path("/Library/Application Support/VMware/VMware Fusion/Shared/vmInventory");
}

// A missing State key gives empty text, which vlState reads as vlNormal.
TvmInventoryData ReadEntry(const TKeyValueLines& slIni, int i) {
    using TiniReader::vlBool;
    using TiniReader::vlInt;
    TvmInventoryData entry;
    entry.config = findvmList(slIni, "config", i);
    entry.DisplayName = findvmList(slIni, "displayname", i);
    entry.ParentID = vlInt(findvmList(slIni, "ParentID", i));
    entry.ItemID = vlInt(findvmList(slIni, "ItemID", i));
    entry.SeqID = vlInt(findvmList(slIni, "SeqID", i));
    entry.IsFavorite = vlBool(findvmList(slIni, "IsFavorite", i));
    entry.IsClone = vlBool(findvmList(slIni, "IsClone", i));
    entry.CfgVersion = vlInt(findvmList(slIni, "CfgVersion", i));
    entry.State = vlState(findvmList(slIni, "State", i));
    entry.UUID = findvmList(slIni, "UUID", i);
    return entry;
}

} // namespace

TvmState vlState(const std::string& text) {
    // Case and outer blanks are ignored: " Paused " gives vlPaused.
    const std::string t = LowerCase(Trim(text));
    if (t.empty() || t == "normal")
        return vlNormal;
    if (t == "paused")
        return vlPaused;
    if (t == "locked")
        return vlLocked;
    if (t == "broken")
        return vlBroken;
    TNotifier::Show(TNoticeKind::nkInformation,
                    "unknown vmlist type: " + text + "\nPlease tell the developer about this screen.");
    return vlNormal;
}

std::string findvmList(const TKeyValueLines& slIni, const std::string& name, int i) {
    // The file numbers entries from 1 and callers count from 0, so i = 0 reads vmlist1.
    return TiniReader::findIDListForName("vmlist", slIni, name, i + 1);
}

namespace TvmInventory {

TvmList ReadVirtualMachineList(TvmListType ListType) {
    return Read(InventoryPath(ListType));
}

bool HasVirtualMachines() {
    // The shared file is read only when the user list is empty.
    if (!ReadVirtualMachineList(vlUserList).empty())
        return true;
    return !ReadVirtualMachineList(vlSharedList).empty();
}

TvmList Read(const std::string& sFileName) {
    TvmList list;
    TKeyValueLines slIni;
    if (!TiniReader::LoadKeyValueFile(sFileName, slIni))
        return list;
    const int N = TiniReader::FindLastIDListNumber("vmlist", slIni, cMaxInventoryNumber);
    // If the highest number is 3, i runs from 0 to 2 and reads vmlist1 to vmlist3.
    for (int i = 0; i < N; ++i)
        list.push_back(ReadEntry(slIni, i));
    return list;
}

} // namespace TvmInventory
