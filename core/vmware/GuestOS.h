/*
 * Declares the guest OS classification: four byte-sized enums for family, bitness, release and
 * type, and TGuestOS, which bundles them with the looked-up code and its description. The
 * enumerators are unscoped, so their prefixes keep the names apart in the global scope. Their
 * values are plain ordinals counted from 0 in declaration order, so reordering them changes the
 * number each name stands for.
 */
#pragma once

#include <cstdint>
#include <string>

// The guest operating system of a machine, from the code in its .vmx "guestOS" key.

enum TGuestOSFamily : uint8_t { osfWindows, osfMacOSX, osfLinux, osfNetware, osfSolaris, osfESX, osfOther };

// Only two values; guestOSfromcode picks osb64bits from the code's spelling, never from the table.
enum TGuestOSBitness : uint8_t { osb32bits, osb64bits };

// The order here is not the table's order, so comparing two releases with < or > says nothing
// about which is newer. osrUnknown, last, marks a code with no table row.
enum TGuestOSRelease : uint8_t {
    osrWindows10,
    osrWindows8,
    osrWindows7,
    osrWindowsVista,
    osrWindowsXP,
    osrWindowsXPPro,
    osrWindows2000Pro,
    osrWindowsNT,
    osrWindows2012Server,
    osrHyperV,
    osrWindows2008ServerR2,
    osrWindows2016Server,
    osrWindows2008Server,
    osrWindows2003SE,
    osrWindows2003EE,
    osrWindows2003SBS,
    osrWindows2003Web,
    osrWindows2000Server,
    osrWindows2000AS,
    osrWindowsME,
    osrWindows98,
    osrWindows95,
    osrWindows31,
    osrMacOSX109,
    osrMacOSX108,
    osrMacOSX107,
    osrMacOSX106Server,
    osrMacOSX105Server,
    osrMacOSX110,
    osrMacOSX111,
    osrMacOSX112,
    osrMacOSX113,
    osrLinuxAsianux4,
    osrLinuxAsianux3Server,
    osrLinuxCentOS,
    osrLinuxDebian9,
    osrLinuxDebian8,
    osrLinuxDebian7,
    osrLinuxDebian6,
    osrLinuxDebian5,
    osrLinuxFedora,
    osrLinuxMandrake,
    osrLinuxMandriva,
    osrLinuxNovellLD9,
    osrLinuxOpenSUSE,
    osrLinuxOracleEL,
    osrLinuxRHEL7,
    osrLinuxRHEL6,
    osrLinuxRHEL5,
    osrLinuxRHEL4,
    osrLinuxRHEL3,
    osrLinuxRHEL2,
    osrLinuxRedHat,
    osrLinuxSunJavaDesktop,
    osrLinuxSUSELE12,
    osrLinuxSUSELE11,
    osrLinuxSUSELE10,
    osrLinuxSUSELE,
    osrLinuxSUSE,
    osrLinuxTurbo,
    osrLinuxUbuntu,
    osrLinuxVMwarePhoton,
    osrLinuxKernel3,
    osrLinuxKernel26,
    osrLinuxKernel24,
    osrLinuxKernel22,
    osrNovellNetWare6,
    osrNovellNetWare5,
    osrSolaris11,
    osrSolaris10,
    osrSolaris9,
    osrSolaris8,
    osrESX7,
    osrESX6,
    osrESX5,
    osrESX4,
    osreComStation,
    osreComStation2,
    osrFreeBSD,
    osrMSDOS,
    osrOther,
    osrUnknown
};

// One type can cover several releases, e.g. every SUSE Linux Enterprise release pairs with
// ostLinuxSLES. ostUnknown, last, marks an unknown code.
enum TGuestOSType : uint8_t {
    ostWindows10,
    ostWindows8,
    ostWindows7,
    ostWindowsVista,
    ostWindowsXP,
    ostWindows2000,
    ostWindowsNT,
    ostWindows2012,
    ostHyperV,
    ostWindows2008R2,
    ostWindows2016,
    ostWindows2008,
    ostWindows2003,
    ostWindowsME,
    ostWindows98,
    ostWindows95,
    ostWindows31,
    ostmacOSHighSierra,
    ostmacOSSierra,
    ostMacOSXElCapitan,
    ostMacOSXYosemite,
    ostMacOSXMavericks,
    ostMacOSXMountainLion,
    ostMacOSXLion,
    ostMacOSXSnowLeopard,
    ostMacOSXLeopard,
    ostLinuxAsianux,
    ostLinuxCentOS,
    ostLinuxDebian,
    ostLinuxFedora,
    ostLinuxMandrake,
    ostLinuxMandriva,
    ostLinuxNovellLD,
    ostLinuxOpenSUSE,
    ostLinuxOracleEL,
    ostLinuxRHEL,
    ostLinuxRedHat,
    ostLinuxSunJavaDesktop,
    ostLinuxSLES,
    ostLinuxSUSE,
    ostLinuxTurbo,
    ostLinuxUbuntu,
    ostLinuxVMwarePhoton,
    ostLinuxKernel3,
    ostLinuxKernel26,
    ostLinuxKernel24,
    ostLinuxKernel22,
    ostNovellNetWare,
    ostSolaris,
    ostESX,
    osteComStation,
    ostFreeBSD,
    ostMSDOS,
    ostOther,
    ostUnknown
};

// The member defaults describe a 32-bit Windows 10 guest, not an unknown one. guestOSfromcode
// overwrites every member; a TGuestOS filled any other way must set them itself.
struct TGuestOS {
    TGuestOSFamily Family = osfWindows;
    TGuestOSBitness Bitness = osb32bits;
    TGuestOSRelease Release = osrWindows10;
    TGuestOSType OSType = ostWindows10;
    // The code looked up, in lower case and trimmed.
    std::string code;
    // The text shown after "Guest OS: "; empty for an unknown code.
    std::string description;
};

// The guest for a code already in lower case and trimmed; an unknown code gives family osfOther, release
// osrUnknown, type ostUnknown, 32 bits and no description.
TGuestOS guestOSfromcode(const std::string& code);
