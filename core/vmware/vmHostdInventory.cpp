/*
 * Reads a hostd XML inventory into a machine list. Each ConfigEntry's vmxCfgPath and objID
 * children, matched without regard to letter case, give one entry, and the .vmx it names supplies
 * the display name and BIOS UUID. Entries with an empty path or a missing .vmx are left out. One
 * bad objID discards the whole list, and the list stops at cMaxHostdEntries.
 */
#include "util/ReadOnlyFile.h"
#include "util/StringUtil.h"
#include "vmware/vmInventory.h"
#include "vmware/vmxReader.h"

#include <climits>
#include <optional>
#include <pugixml.hpp>

namespace {

// One "ConfigEntry"; nothing when its "objID" is no whole number, which spoils the whole file.
std::optional<TvmInventoryData> readHostdVM(const pugi::xml_node& entryNode) {
    TvmInventoryData vm;
    for (const pugi::xml_node& child : entryNode.children()) {
        if (child.type() != pugi::node_element)
            continue;
        const std::string name = LowerCase(child.name());
        if (name == "vmxcfgpath") {
            vm.config = child.text().get();
        } else if (name == "objid") {
            long long id = 0;
            // An objID outside the int range counts as bad too, which keeps the cast below exact.
            if (!TryStrToInt64(Trim(child.text().get()), id) || id < INT_MIN || id > INT_MAX)
                return std::nullopt;
            vm.ItemID = static_cast<int>(id);
        }
    }
    // Returned without reading a .vmx; the empty path makes readHostdVmList drop the entry.
    if (vm.config.empty())
        return vm;
    const TvmxHardwareData vmx = TvmxHardware::Read(vm.config);
    if (vmx.FileExists) {
        vm.DisplayName = vmx.DisplayName;
        vm.UUID = vmx.UUIDBios;
    } else {
        // Clearing the path is what marks the entry for dropping.
        vm.config.clear();
    }
    return vm;
}

std::optional<TvmList> readHostdVmList(const pugi::xml_document& doc) {
    TvmList list;
    for (const pugi::xml_node& node : doc.document_element().children()) {
        if (node.type() != pugi::node_element || LowerCase(node.name()) != "configentry")
            continue;
        const std::optional<TvmInventoryData> vm = readHostdVM(node);
        if (!vm)
            return std::nullopt;
        if (!vm->config.empty())
            list.push_back(*vm);
        if (list.size() >= cMaxHostdEntries)
            break;
    }
    return list;
}

} // namespace

namespace TvmInventory {

TvmList HostdRead(const std::string& sFileName) {
    const TReadOnlyFile file(sFileName);
    std::string text;
    if (!file.ReadAll(TiniReader::cMaxKeyValueFileBytes, text))
        return {};
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size()))
        return {};
    // A bad entry yields nothing here, which becomes an empty list, the same as an unreadable or
    // malformed file.
    return readHostdVmList(doc).value_or(TvmList());
}

} // namespace TvmInventory
