/*
 * Maps a guest operating system to a picture file name. The family picks the picture, and only the
 * Linux and other families look further at the exact guest type, each through its own switch. A
 * family or type that is not matched ends on the generic picture.
 */
#include "desktop/selection/GuestPictures.h"

namespace {

constexpr const char* cGenericPicture = "vmware.png";

// Debian, Fedora, Mandriva, openSUSE, Red Hat and SUSE types have a picture of their own; any
// other Linux type gets the plain Linux picture rather than the generic one.
const char* LinuxPictureFile(TGuestOSType type) {
    switch (type) {
    case ostLinuxDebian:
        return "distributions-debian.png";
    case ostLinuxFedora:
        return "distributions-fedora.png";
    case ostLinuxMandriva:
        return "distributions-mandriva_linux.png";
    case ostLinuxOpenSUSE:
        return "distributions-opensuse_linux.png";
    case ostLinuxRHEL:
    case ostLinuxRedHat:
        return "distributions-redhat.png";
    case ostLinuxSLES:
    case ostLinuxSUSE:
        return "distributions-suse-2.png";
    default:
        return "os-linux.png";
    }
}

const char* OtherPictureFile(TGuestOSType type) {
    switch (type) {
    case ostFreeBSD:
        return "distributions-freebsd-2.png";
    case ostMSDOS:
        return "distributions-ms_dos.png";
    default:
        return cGenericPicture;
    }
}

} // namespace

const char* GuestPictureFile(const TGuestOS& guest) {
    switch (guest.Family) {
    case osfWindows:
        return "distributions-windows.png";
    case osfMacOSX:
        return "distributions-mac-2.png";
    case osfLinux:
        return LinuxPictureFile(guest.OSType);
    case osfSolaris:
        return "distributions-solaris.png";
    case osfOther:
        return OtherPictureFile(guest.OSType);
    default:
        return cGenericPicture;
    }
}
