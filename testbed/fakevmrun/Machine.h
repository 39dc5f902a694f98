#pragma once

#include <string>

namespace fakevmrun {

// The files of one machine, named after its .vmx the way VMware Fusion names them.
struct TMachine {
    explicit TMachine(const std::string& sVmx);

    std::string sVmx;
    std::string sFolder;
    std::string sStem; // the .vmx name without its extension

    std::string VmsdPath() const { return sFolder + "/" + sStem + ".vmsd"; }
    std::string LiveMemoryPath() const { return sFolder + "/" + sStem + ".vmem"; }
    std::string LogPath() const { return sFolder + "/vmware.log"; }
    std::string SnapshotStateName(int iUid) const {
        return sStem + "-Snapshot" + std::to_string(iUid) + ".vmsn";
    }

    // Throws when the .vmx is missing, as vmrun refuses a machine it cannot open.
    void RequireConfig() const;
};

// A powered-on machine holds lock folders beside its .vmx and its memory file, and a live memory file.
void PowerOn(const TMachine& machine);
void PowerOff(const TMachine& machine);

} // namespace fakevmrun
