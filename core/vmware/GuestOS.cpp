/*
 * Maps a guestOS code to its family, release, type, description and bitness by an exact,
 * case-sensitive linear search of a constant table that has one row per known code. A 64-bit code
 * and its 32-bit twin share a row's release and type, so bitness is not stored in the table. It is
 * worked out from the code itself: a "-64" ending, or one of the few names listed as 64-bit
 * without that ending. A code that matches no row keeps the fallback values set before the search.
 * Callers must therefore pass the code already lower-cased and trimmed.
 */
#include "vmware/GuestOS.h"

#include "util/StringUtil.h"

#include <array>

namespace {

// One table row. On a match its family, release and type are copied unchanged into TGuestOS;
// bitness has no column and is worked out from the code.
struct TGuestRow {
    // The .vmx spelling, compared with != against the whole code, e.g. "windows7-64". The search
    // stops at its first hit, so a second row with the same code would never be reached.
    const char* code;
    // Copied into TGuestOS::description, the only place that field is filled; an unknown code
    // leaves it empty.
    const char* description;
    TGuestOSFamily family;
    // Several codes share one release: each "-64" row repeats its twin's value, e.g. "debian8" and
    // "debian8-64" both give osrLinuxDebian8.
    TGuestOSRelease release;
    // Coarser than release: all Debian releases give ostLinuxDebian, all RHEL releases
    // ostLinuxRHEL, and "winhyperv" gives ostWindows2012.
    TGuestOSType type;
};

// A 64-bit code and its 32-bit twin share release and type.
constexpr std::array cGuestRows = std::to_array<TGuestRow>({
    {"win31", "Windows 3.1", osfWindows, osrWindows31, ostWindows31},
    {"win95", "Windows 95", osfWindows, osrWindows95, ostWindows95},
    {"win98", "Windows 98", osfWindows, osrWindows98, ostWindows98},
    {"winme", "Windows ME", osfWindows, osrWindowsME, ostWindowsME},
    {"winnt", "Windows NT", osfWindows, osrWindowsNT, ostWindowsNT},
    {"win2000advserv", "Windows 2000 Advanced Server", osfWindows, osrWindows2000AS, ostWindows2000},
    {"win2000pro", "Windows 2000 Professional", osfWindows, osrWindows2000Pro, ostWindows2000},
    {"win2000serv", "Windows 2000 Server", osfWindows, osrWindows2000Server, ostWindows2000},
    {"winxphome", "Windows XP Home Edition", osfWindows, osrWindowsXP, ostWindowsXP},
    {"winxppro", "Windows XP Professional", osfWindows, osrWindowsXPPro, ostWindowsXP},
    {"winxppro-64", "Windows XP Professional x64 Edition", osfWindows, osrWindowsXPPro, ostWindowsXP},
    {"winnetenterprise", "Windows Server 2003 Enterprise Edition", osfWindows, osrWindows2003EE,
     ostWindows2003},
    {"winnetenterprise-64", "Windows Server 2003 Enterprise x64 Edition", osfWindows, osrWindows2003EE,
     ostWindows2003},
    {"winnetbusiness", "Windows Server 2003 Small Business", osfWindows, osrWindows2003SBS, ostWindows2003},
    {"winnetstandard", "Windows Server 2003 Standard Edition", osfWindows, osrWindows2003SE, ostWindows2003},
    {"winnetstandard-64", "Windows Server 2003 Standard x64 Edition", osfWindows, osrWindows2003SE,
     ostWindows2003},
    {"winnetweb", "Windows Server 2003 Web Edition", osfWindows, osrWindows2003Web, ostWindows2003},
    {"winvista", "Windows Vista", osfWindows, osrWindowsVista, ostWindowsVista},
    {"winvista-64", "Windows Vista x64 Edition", osfWindows, osrWindowsVista, ostWindowsVista},
    {"longhorn", "Windows Server 2008", osfWindows, osrWindows2008Server, ostWindows2008},
    {"longhorn-64", "Windows Server 2008 x64", osfWindows, osrWindows2008Server, ostWindows2008},
    {"windows7", "Windows 7", osfWindows, osrWindows7, ostWindows7},
    {"windows7-64", "Windows 7 x64", osfWindows, osrWindows7, ostWindows7},
    {"windows7srv-64", "Windows Server 2008 R2 x64", osfWindows, osrWindows2008ServerR2, ostWindows2008R2},
    {"windows8", "Windows 8", osfWindows, osrWindows8, ostWindows8},
    {"windows8-64", "Windows 8 x64", osfWindows, osrWindows8, ostWindows8},
    {"windows9", "Windows 10", osfWindows, osrWindows10, ostWindows10},
    {"windows9-64", "Windows 10 x64", osfWindows, osrWindows10, ostWindows10},
    {"windows8srv-64", "Windows Server 2012", osfWindows, osrWindows2012Server, ostWindows2012},
    {"windows9srv-64", "Windows Server 2016", osfWindows, osrWindows2016Server, ostWindows2016},
    {"winhyperv", "Windows Hyper-V", osfWindows, osrHyperV, ostWindows2012},
    {"darwin", "Mac OS X Leopard (10.5)", osfMacOSX, osrMacOSX105Server, ostMacOSXLeopard},
    {"darwin-64", "Mac OS X Leopard 64-bit (10.5)", osfMacOSX, osrMacOSX105Server, ostMacOSXLeopard},
    {"darwin10", "Mac OS X Snow Leopard (10.6)", osfMacOSX, osrMacOSX106Server, ostMacOSXSnowLeopard},
    {"darwin10-64", "Mac OS X Snow Leopard 64-bit (10.6)", osfMacOSX, osrMacOSX106Server,
     ostMacOSXSnowLeopard},
    {"darwin11", "Mac OS X Lion (10.7)", osfMacOSX, osrMacOSX107, ostMacOSXLion},
    {"darwin11-64", "Mac OS X Lion 64-bit (10.7)", osfMacOSX, osrMacOSX107, ostMacOSXLion},
    {"darwin12-64", "Mac OS X Mountain Lion (10.8)", osfMacOSX, osrMacOSX108, ostMacOSXMountainLion},
    {"darwin13-64", "Mac OS X Mavericks (10.9)", osfMacOSX, osrMacOSX109, ostMacOSXMavericks},
    {"darwin14-64", "Mac OS X Yosemite (10.10)", osfMacOSX, osrMacOSX110, ostMacOSXYosemite},
    {"darwin15-64", "Mac OS X El Capitan (10.11)", osfMacOSX, osrMacOSX111, ostMacOSXElCapitan},
    {"darwin16-64", "macOS Sierra (10.12)", osfMacOSX, osrMacOSX112, ostmacOSSierra},
    {"darwin17-64", "macOS High Sierra (10.13)", osfMacOSX, osrMacOSX113, ostmacOSHighSierra},
    {"asianux3", "Asianux Server 3", osfLinux, osrLinuxAsianux3Server, ostLinuxAsianux},
    {"asianux3-64", "Asianux Server 3 64-bit", osfLinux, osrLinuxAsianux3Server, ostLinuxAsianux},
    {"asianux4", "Asianux 4", osfLinux, osrLinuxAsianux4, ostLinuxAsianux},
    {"asianux4-64", "Asianux 4 64-bit", osfLinux, osrLinuxAsianux4, ostLinuxAsianux},
    {"centos", "CentOS", osfLinux, osrLinuxCentOS, ostLinuxCentOS},
    {"centos-64", "CentOS 64-bit", osfLinux, osrLinuxCentOS, ostLinuxCentOS},
    {"debian5", "Debian 5", osfLinux, osrLinuxDebian5, ostLinuxDebian},
    {"debian5-64", "Debian 5 64-bit", osfLinux, osrLinuxDebian5, ostLinuxDebian},
    {"debian6", "Debian 6", osfLinux, osrLinuxDebian6, ostLinuxDebian},
    {"debian6-64", "Debian 6 64-bit", osfLinux, osrLinuxDebian6, ostLinuxDebian},
    {"debian7", "Debian 7", osfLinux, osrLinuxDebian7, ostLinuxDebian},
    {"debian7-64", "Debian 7 64-bit", osfLinux, osrLinuxDebian7, ostLinuxDebian},
    {"debian8", "Debian 8", osfLinux, osrLinuxDebian8, ostLinuxDebian},
    {"debian8-64", "Debian 8 64-bit", osfLinux, osrLinuxDebian8, ostLinuxDebian},
    {"debian9", "Debian 9", osfLinux, osrLinuxDebian9, ostLinuxDebian},
    {"debian9-64", "Debian 9 64-bit", osfLinux, osrLinuxDebian9, ostLinuxDebian},
    {"fedora", "Fedora", osfLinux, osrLinuxFedora, ostLinuxFedora},
    {"fedora-64", "Fedora 64-bit", osfLinux, osrLinuxFedora, ostLinuxFedora},
    {"other3xlinux", "Other Linux 3.x kernel", osfLinux, osrLinuxKernel3, ostLinuxKernel3},
    {"other3xlinux-64", "Other Linux 3.x kernel 64-bit", osfLinux, osrLinuxKernel3, ostLinuxKernel3},
    {"otherlinux", "Other Linux 2.2 kernel", osfLinux, osrLinuxKernel22, ostLinuxKernel22},
    {"other24xlinux", "Other Linux 2.4 kernel", osfLinux, osrLinuxKernel24, ostLinuxKernel24},
    {"other24xlinux-64", "Other Linux 2.4 kernel 64-bit", osfLinux, osrLinuxKernel24, ostLinuxKernel24},
    {"other26xlinux", "Other Linux 2.6 kernel", osfLinux, osrLinuxKernel26, ostLinuxKernel26},
    {"other26xlinux-64", "Other Linux 2.6 kernel 64-bit", osfLinux, osrLinuxKernel26, ostLinuxKernel26},
    {"mandrake", "Mandrake Linux", osfLinux, osrLinuxMandrake, ostLinuxMandrake},
    {"mandriva", "Mandriva Linux", osfLinux, osrLinuxMandriva, ostLinuxMandriva},
    {"mandriva-64", "Mandriva Linux 64-bit", osfLinux, osrLinuxMandriva, ostLinuxMandriva},
    {"nld9", "Novell Linux Desktop 9", osfLinux, osrLinuxNovellLD9, ostLinuxNovellLD},
    {"opensuse", "openSUSE", osfLinux, osrLinuxOpenSUSE, ostLinuxOpenSUSE},
    {"opensuse-64", "openSUSE 64-bit", osfLinux, osrLinuxOpenSUSE, ostLinuxOpenSUSE},
    {"oraclelinux", "Oracle Enterprise Linux", osfLinux, osrLinuxOracleEL, ostLinuxOracleEL},
    {"oraclelinux-64", "Oracle Enterprise Linux 64-bit", osfLinux, osrLinuxOracleEL, ostLinuxOracleEL},
    {"redhat", "Red Hat Linux", osfLinux, osrLinuxRedHat, ostLinuxRedHat},
    {"rhel2", "Red Hat Enterprise Linux 2", osfLinux, osrLinuxRHEL2, ostLinuxRHEL},
    {"rhel3", "Red Hat Enterprise Linux 3", osfLinux, osrLinuxRHEL3, ostLinuxRHEL},
    {"rhel3-64", "Red Hat Enterprise Linux 3 64-bit", osfLinux, osrLinuxRHEL3, ostLinuxRHEL},
    {"rhel4", "Red Hat Enterprise Linux 4", osfLinux, osrLinuxRHEL4, ostLinuxRHEL},
    {"rhel4-64", "Red Hat Enterprise Linux 4 64-bit", osfLinux, osrLinuxRHEL4, ostLinuxRHEL},
    {"rhel5", "Red Hat Enterprise Linux 5", osfLinux, osrLinuxRHEL5, ostLinuxRHEL},
    {"rhel5-64", "Red Hat Enterprise Linux 5 64-bit", osfLinux, osrLinuxRHEL5, ostLinuxRHEL},
    {"rhel6", "Red Hat Enterprise Linux 6", osfLinux, osrLinuxRHEL6, ostLinuxRHEL},
    {"rhel6-64", "Red Hat Enterprise Linux 6 64-bit", osfLinux, osrLinuxRHEL6, ostLinuxRHEL},
    {"rhel7-64", "Red Hat Enterprise Linux 7 64-bit", osfLinux, osrLinuxRHEL7, ostLinuxRHEL},
    {"sles10", "SUSE Linux Enterprise 10", osfLinux, osrLinuxSUSELE10, ostLinuxSLES},
    {"sles10-64", "SUSE Linux Enterprise 10 64-bit", osfLinux, osrLinuxSUSELE10, ostLinuxSLES},
    {"sles11", "SUSE Linux Enterprise 11", osfLinux, osrLinuxSUSELE11, ostLinuxSLES},
    {"sles11-64", "SUSE Linux Enterprise 11 64-bit", osfLinux, osrLinuxSUSELE11, ostLinuxSLES},
    {"sles12-64", "SUSE Linux Enterprise 12 64-bit", osfLinux, osrLinuxSUSELE12, ostLinuxSLES},
    {"sles", "SUSE Linux Enterprise 7/8/9", osfLinux, osrLinuxSUSELE, ostLinuxSLES},
    {"sles-64", "SUSE Linux Enterprise 7/8/9 64-bit", osfLinux, osrLinuxSUSELE, ostLinuxSLES},
    {"sjds", "Sun Java Desktop System", osfLinux, osrLinuxSunJavaDesktop, ostLinuxSunJavaDesktop},
    {"suse", "SUSE Linux", osfLinux, osrLinuxSUSE, ostLinuxSUSE},
    {"suse-64", "SUSE Linux 64-bit", osfLinux, osrLinuxSUSE, ostLinuxSUSE},
    {"turbolinux", "Turbolinux", osfLinux, osrLinuxTurbo, ostLinuxTurbo},
    {"turbolinux-64", "Turbolinux 64-bit", osfLinux, osrLinuxTurbo, ostLinuxTurbo},
    {"ubuntu", "Ubuntu", osfLinux, osrLinuxUbuntu, ostLinuxUbuntu},
    {"ubuntu-64", "Ubuntu 64-bit", osfLinux, osrLinuxUbuntu, ostLinuxUbuntu},
    {"vmware-photon-64", "VMware Photon 64-bit", osfLinux, osrLinuxVMwarePhoton, ostLinuxVMwarePhoton},
    {"netware5", "Novell NetWare 5", osfNetware, osrNovellNetWare5, ostNovellNetWare},
    {"netware6", "Novell NetWare 6", osfNetware, osrNovellNetWare6, ostNovellNetWare},
    {"solaris8", "Solaris 8", osfSolaris, osrSolaris8, ostSolaris},
    {"solaris9", "Solaris 9", osfSolaris, osrSolaris9, ostSolaris},
    {"solaris10", "Solaris 10", osfSolaris, osrSolaris10, ostSolaris},
    {"solaris10-64", "Solaris 10 64-bit", osfSolaris, osrSolaris10, ostSolaris},
    {"solaris11-64", "Solaris 11 64-bit", osfSolaris, osrSolaris11, ostSolaris},
    {"vmkernel", "VMware ESX/ESXi 4", osfESX, osrESX4, ostESX},
    {"vmkernel5", "VMware ESXi 5", osfESX, osrESX5, ostESX},
    {"vmkernel6", "VMware ESXi 6", osfESX, osrESX6, ostESX},
    {"vmkernel7", "VMware ESXi 7", osfESX, osrESX7, ostESX},
    {"ecomstation", "eComStation", osfOther, osreComStation, osteComStation},
    {"ecomstation2", "eComStation 2", osfOther, osreComStation2, osteComStation},
    {"freebsd", "FreeBSD", osfOther, osrFreeBSD, ostFreeBSD},
    {"freebsd-64", "FreeBSD 64-bit", osfOther, osrFreeBSD, ostFreeBSD},
    {"dos", "MS-DOS", osfOther, osrMSDOS, ostMSDOS},
    {"other", "Other", osfOther, osrOther, ostOther},
    {"other-64", "Other 64-bit", osfOther, osrOther, ostOther},
});

// Codes that are 64-bit although their names do not end in "-64".
bool Is64BitWithoutSuffix(const std::string& code) {
    // Needed because the bitness rule otherwise looks only at the "-64" ending; without this list
    // "winhyperv" and the four "vmkernel" codes would come out as 32-bit. A new table row whose
    // 64-bit code lacks the ending needs its code added here as well.
    return code == "winhyperv" || code == "vmkernel" || code == "vmkernel5" || code == "vmkernel6" ||
           code == "vmkernel7";
}

} // namespace

// Walks the table once, top to bottom. The result is built from the first row whose code equals
// the argument, or from the fallbacks when no row does.
TGuestOS guestOSfromcode(const std::string& code) {
    // A default-constructed TGuestOS reads as 32-bit Windows 10, not as unknown. That is why every
    // field is set explicitly below: without these lines an unknown code would be reported as
    // Windows 10.
    TGuestOS os;
    // Kept even when the code is unknown, so the result still carries what the .vmx said, although
    // the description stays empty.
    os.code = code;
    os.Family = osfOther;
    os.Bitness = osb32bits;
    os.Release = osrUnknown;
    os.OSType = ostUnknown;
    // The comparison is exact, so "Windows7" or " windows7" matches no row and yields the
    // fallback; an empty code also matches nothing.
    for (const TGuestRow& row : cGuestRows) {
        if (code != row.code)
            continue;
        // These three are taken from the row as they stand; only bitness below is computed.
        os.Family = row.family;
        os.Release = row.release;
        os.OSType = row.type;
        os.description = row.description;
        // || binds tighter than ?:, so the whole or-expression chooses the bitness. E.g.
        // "ubuntu-64" is 64-bit by its ending, "vmkernel6" by the list, and "ubuntu" falls to 32
        // bits.
        os.Bitness = EndsWith(code, "-64") || Is64BitWithoutSuffix(code) ? osb64bits : osb32bits;
        // Leaving at once keeps the first matching row and skips the rest of the table.
        break;
    }
    // Example: "darwin17-64" gives osfMacOSX, osrMacOSX113, ostmacOSHighSierra, 64 bits and "macOS
    // High Sierra (10.13)". "windows11" gives osfOther, osrUnknown, ostUnknown, 32 bits, an empty
    // description and code "windows11".
    return os;
}
