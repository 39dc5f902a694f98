/*
 * Tests for TAppInfoReader::Read, which takes the path of a property list and returns a
 * TAppInfoData holding a success flag, the string values of known bundle keys in items, and header
 * fields. Each test writes a text through the fixture into one Info.plist in a fresh temporary
 * folder, then reads it back. It checks which items were filled and whether the read counted as a
 * success. The cases cover a full set of keys, values that are not a string directly after their
 * key, and inputs that are no readable property list at all.
 */
#include "tests/support/TestSupport.h"

#include "platform/AppInfoReader.h"

#include <gtest/gtest.h>

namespace {

// Wraps the given dict body in an XML declaration, a doctype and a plist element of version 1.0,
// so each test writes only its key and value pairs.
std::string Plist(const std::string& sDictBody) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n" +
           sDictBody + "</dict>\n</plist>\n";
}

class AppInfoReaderTest : public ::testing::Test {
protected:
    TTempDir temp;
    // Overwrites the same Info.plist on every call, so the loop in the failure test reads each
    // text in turn from one file.
    TAppInfoData ReadText(const std::string& sText) {
        WriteFileText(temp.File("Info.plist"), sText);
        return TAppInfoReader::Read(temp.File("Info.plist"));
    }
};

TEST_F(AppInfoReaderTest, ReadsTheTwelveStringKeys) {
    const TAppInfoData d =
        ReadText(Plist("<key>CFBundleName</key><string>Tolvane</string>\n"
                       "<key>CFBundleDisplayName</key><string>Tolvane Backup</string>\n"
                       "<key>CFBundleIdentifier</key><string>com.quorvex.tolvane</string>\n"
                       "<key>CFBundleVersion</key><string>2.0.320</string>\n"
                       "<key>CFBundlePackageType</key><string>APPL</string>\n"
                       "<key>CFBundleSignature</key><string>tlvn</string>\n"
                       "<key>CFBundleAllowMixedLocalizations</key><string>YES</string>\n"
                       "<key>CFBundleExecutable</key><string>Tolvane</string>\n"
                       "<key>NSHighResolutionCapable</key><string>True</string>\n"
                       "<key>LSApplicationCategoryType</key><string>utilities</string>\n"
                       "<key>NSLocationWhenInUseUsageDescription</key><string>w</string>\n"
                       "<key>NSLocationAlwaysUsageDescription</key><string>a</string>\n"
                       "<key>CFBundleShortVersionString</key><string>2.0</string>\n"));
    EXPECT_TRUE(d.bReadSuccess);
    const TAppInfoItems& i = d.items;
    EXPECT_EQ(i.BundleName, "Tolvane");
    EXPECT_EQ(i.BundleDisplayName, "Tolvane Backup");
    EXPECT_EQ(i.BundleIdentifier, "com.quorvex.tolvane");
    EXPECT_EQ(i.BundleVersion, "2.0.320");
    EXPECT_EQ(i.BundlePackageType, "APPL");
    EXPECT_EQ(i.BundleSignature, "tlvn");
    EXPECT_EQ(i.BundleAllowMixedLocalizations, "YES");
    EXPECT_EQ(i.BundleExecutable, "Tolvane");
    EXPECT_EQ(i.HighResolutionCapable, "True");
    EXPECT_EQ(i.ApplicationCategoryType, "utilities");
    EXPECT_EQ(i.LocationWhenInUseUsageDescription, "w");
    EXPECT_EQ(i.LocationAlwaysUsageDescription, "a");
    // The text carries an XML declaration, a doctype and a plist version, yet all three header
    // fields are expected to stay empty after the read.
    EXPECT_TRUE(d.xmlVersion.empty() && d.docType.empty() && d.plistVersion.empty());
}

TEST_F(AppInfoReaderTest, OnlyAStringRightAfterItsKeyIsTaken) {
    // Each pair breaks the key-then-string shape in its own way: an integer, a boolean element, a
    // string inside an array, a string where a key belongs, and a key with nothing after it. Only
    // the lower-case key has a string directly after it.
    const TAppInfoData d = ReadText(Plist("<key>CFBundleVersion</key><integer>320</integer>\n"
                                          "<key>NSHighResolutionCapable</key><true/>\n"
                                          "<key>cfbundlename</key><string>lower-case key</string>\n"
                                          "<key>CFBundleExecutable</key><array><string>x</string></array>\n"
                                          "<string>CFBundleIdentifier</string><string>not a key</string>\n"
                                          "<key>CFBundleSignature</key>\n"));
    EXPECT_TRUE(d.bReadSuccess);
    EXPECT_EQ(d.items.BundleVersion, "");
    EXPECT_EQ(d.items.HighResolutionCapable, "");
    // The lower-case key still fills BundleName, so key names are matched without regard to letter
    // case.
    EXPECT_EQ(d.items.BundleName, "lower-case key");
    EXPECT_EQ(d.items.BundleExecutable, "");
    EXPECT_EQ(d.items.BundleIdentifier, "");
    EXPECT_EQ(d.items.BundleSignature, "");
}

TEST_F(AppInfoReaderTest, FilesThatAreNoPropertyListReadAsFailed) {
    // Empty text, text that is not XML, an unclosed document, an empty plist element and a plist
    // with no dict must each give a failed read with no items.
    const char* const texts[] = {"", "not xml at all", "<plist><dict><key>CFBundleVersion</key>", "<plist/>",
                                 "<plist version=\"1.0\"></plist>"};
    for (const char* text : texts) {
        const TAppInfoData d = ReadText(text);
        EXPECT_FALSE(d.bReadSuccess) << text;
        EXPECT_EQ(d.items.BundleVersion, "") << text;
    }
    // An empty path, a file that does not exist and a path naming a folder must also fail.
    EXPECT_FALSE(TAppInfoReader::Read("").bReadSuccess);
    EXPECT_FALSE(TAppInfoReader::Read(temp.File("missing.plist")).bReadSuccess);
    EXPECT_FALSE(TAppInfoReader::Read(temp.Path()).bReadSuccess);
    // A property list with something other than a dictionary is read, but gives nothing.
    const TAppInfoData array = ReadText("<plist><array><string>CFBundleVersion</string></array></plist>");
    EXPECT_TRUE(array.bReadSuccess);
    EXPECT_EQ(array.items.BundleVersion, "");
}

} // namespace
