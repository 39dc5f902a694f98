#pragma once

#include <string>

// The entries of an application bundle's Info.plist that the programs look at; each is the text of a
// string value, empty when the key is missing or holds another kind of value.
struct TAppInfoItems {
    std::string BundleName;
    std::string BundleDisplayName;
    std::string BundleIdentifier;
    std::string BundleVersion;
    std::string BundlePackageType;
    std::string BundleSignature;
    std::string BundleAllowMixedLocalizations;
    std::string BundleExecutable;
    std::string HighResolutionCapable;
    std::string ApplicationCategoryType;
    std::string LocationWhenInUseUsageDescription;
    std::string LocationAlwaysUsageDescription;

    void Clear() { *this = TAppInfoItems(); }
};

struct TAppInfoData {
    // Left empty by the reader.
    std::string xmlVersion;
    std::string docType;
    std::string plistVersion;
    // The file was a property list with something in it.
    bool bReadSuccess = false;
    TAppInfoItems items;

    void Clear() { *this = TAppInfoData(); }
};

namespace TAppInfoReader {

// A missing, unreadable or malformed file gives an empty result with bReadSuccess false.
TAppInfoData Read(const std::string& sFileName);

} // namespace TAppInfoReader
