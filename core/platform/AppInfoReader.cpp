/*
 * Reads an Info.plist property list into TAppInfoItems. The file is read up to a size limit and
 * parsed with pugixml, then each dict element directly under the root element is walked key by
 * key. A key is matched against cKeyFields without regard to case, and the matching member
 * receives the text of the string element that follows it. A failure before parsing ends leaves
 * the default, empty result.
 */
#include "platform/AppInfoReader.h"

#include "util/ReadOnlyFile.h"
#include "util/StringUtil.h"

#include <pugixml.hpp>

namespace {

// A property list is small; anything bigger is not one.
constexpr size_t cMaxInfoPlistBytes = 4 * 1024 * 1024;

// Pairs a plist key with the TAppInfoItems member that receives its value, through a pointer to
// member.
struct TKeyField {
    const char* sKey;
    std::string TAppInfoItems::*pField;
};

constexpr TKeyField cKeyFields[] = {
    {"CFBundleName", &TAppInfoItems::BundleName},
    {"CFBundleDisplayName", &TAppInfoItems::BundleDisplayName},
    {"CFBundleIdentifier", &TAppInfoItems::BundleIdentifier},
    {"CFBundleVersion", &TAppInfoItems::BundleVersion},
    {"CFBundlePackageType", &TAppInfoItems::BundlePackageType},
    {"CFBundleSignature", &TAppInfoItems::BundleSignature},
    {"CFBundleAllowMixedLocalizations", &TAppInfoItems::BundleAllowMixedLocalizations},
    {"CFBundleExecutable", &TAppInfoItems::BundleExecutable},
    {"NSHighResolutionCapable", &TAppInfoItems::HighResolutionCapable},
    {"LSApplicationCategoryType", &TAppInfoItems::ApplicationCategoryType},
    {"NSLocationWhenInUseUsageDescription", &TAppInfoItems::LocationWhenInUseUsageDescription},
    {"NSLocationAlwaysUsageDescription", &TAppInfoItems::LocationAlwaysUsageDescription},
};

// Both sides are lowercased on each comparison, so "cfbundlename" picks the same field as
// "CFBundleName". This is a linear scan over the twelve entries, and a key not in the table gives
// nullptr.
std::string* FieldForKey(TAppInfoItems& items, const std::string& sKey) {
    const std::string key = LowerCase(sKey);
    for (const TKeyField& kf : cKeyFields)
        if (LowerCase(kf.sKey) == key)
            return &(items.*kf.pField);
    return nullptr;
}

// sName must already be lower case, since only the node's name is lowered.
bool IsElementNamed(const pugi::xml_node& node, const char* sName) {
    return node.type() == pugi::node_element && LowerCase(node.name()) == sName;
}

// Keys and values alternate; a key's value is the node right after it, taken only when it is a string.
void ReadDictionary(const pugi::xml_node& dict, TAppInfoItems& items) {
    // The loop stops before the last child, because a key there has no value node to read. A later
    // duplicate of a key overwrites the earlier value, and a non-string value such as <true/>
    // leaves the field as it was.
    for (pugi::xml_node child = dict.first_child(); child && child.next_sibling();
         child = child.next_sibling()) {
        if (!IsElementNamed(child, "key"))
            continue;
        std::string* field = FieldForKey(items, child.text().get());
        const pugi::xml_node value = child.next_sibling();
        if (field && IsElementNamed(value, "string"))
            *field = value.text().get();
    }
}

} // namespace

namespace TAppInfoReader {

TAppInfoData Read(const std::string& sFileName) {
    TAppInfoData data;
    if (sFileName.empty())
        return data;
    const TReadOnlyFile file(sFileName);
    std::string text;
    if (!file.ReadAll(cMaxInfoPlistBytes, text))
        return data;
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size()))
        return data;
    const pugi::xml_node root = doc.document_element();
    if (!root.first_child())
        return data;
    // Set as soon as the root has any child, even when no dict or known key turns up.
    data.bReadSuccess = true;
    for (const pugi::xml_node& child : root.children())
        if (IsElementNamed(child, "dict"))
            ReadDictionary(child, data.items);
    return data;
}

} // namespace TAppInfoReader
