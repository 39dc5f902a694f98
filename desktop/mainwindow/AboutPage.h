#pragma once

#include <string>

// The page of the About window: "About.html" of the bundle's resources (a built-in page when it is
// missing) with its first "[VERSION]" replaced by the program's version and its first "[STYLE]" by the
// style block of the appearance (letters of both marks in any case).
std::string AboutPageHtml(const std::string& sResourcesPath, const std::string& sVersion, bool bDark);

// The dark appearance's style block, line by line; empty in the light appearance.
std::string AboutStyleBlock(bool bDark);

// The colours of the panel that holds the page and of the product name above it.
struct TAboutColours {
    const char* sPanelFill;
    const char* sPanelBorder;
    const char* sProductName;
};
TAboutColours AboutColours(bool bDark);

// The three lines of the Attributions message.
std::string AboutAttributions();
