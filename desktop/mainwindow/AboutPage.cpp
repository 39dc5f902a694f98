/*
 * Produces the About window's content. AboutPageHtml loads the resource page, or a built-in one,
 * and fills in two case-insensitive marks: the escaped version and the appearance's style block.
 * AboutColours picks the panel and product-name colours for the light or dark appearance. The
 * attributions text is fixed.
 */
#include "desktop/mainwindow/AboutPage.h"

#include "ini/FileSizeLimits.h"
#include "util/FileSystem.h"
#include "util/ReadOnlyFile.h"
#include "util/StringUtil.h"

namespace {

// Used when the resource page is missing or unreadable; it has a version mark but no style mark,
// so it never gets a style block.
const char* const cBuiltInPage =
    "<html><body>Application version [VERSION]<br><br>About info not found.</body></html>";

void ReplaceFirstIgnoringCase(std::string& s, const std::string& what, const std::string& with) {
    // Both texts are lower-cased to match in any case, and the position found is then used on s
    // itself, so "[version]" in the page matches too.
    const size_t at = LowerCase(s).find(LowerCase(what));
    // Only the first occurrence is replaced; when the mark is absent the text is left as it is.
    if (at != std::string::npos)
        s.replace(at, what.size(), with);
}

// Escapes the three markup characters so that a version such as "1<2" shows as text and cannot
// open a tag.
std::string HtmlEscaped(const std::string& s) {
    std::string out;
    for (const char c : s) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

std::string PageText(const std::string& sResourcesPath) {
    // The file name is appended directly, so sResourcesPath must already end with a path
    // separator.
    const std::string file = sResourcesPath + "About.html";
    if (!FileExists(file))
        return cBuiltInPage;
    std::string text;
    // When ReadAll fails, with cMaxResourceFileBytes as its limit, the built-in page is shown
    // instead.
    if (!TReadOnlyFile(file).ReadAll(cMaxResourceFileBytes, text))
        return cBuiltInPage;
    return text;
}

} // namespace

std::string AboutStyleBlock(bool bDark) {
    // In the light appearance the "[STYLE]" mark is replaced by nothing, which removes it.
    if (!bDark)
        return "";
    return "<style>\n"
           "body {\n"
           " background-color: black;\n"
           " color: white;\n"
           "}\n"
           "a, a:hover {\n"
           " color: #C59D5F;\n"
           "}\n"
           "</style>\n";
}

TAboutColours AboutColours(bool bDark) {
    if (bDark)
        return {"#000000", "#A9A9A9", "#B0C4DE"};
    return {"#FFFFFF", "#FFFFFF", "#000080"};
}

std::string AboutPageHtml(const std::string& sResourcesPath, const std::string& sVersion, bool bDark) {
    std::string page = PageText(sResourcesPath);
    // The version is escaped before insertion, while the style block below is inserted as markup.
    ReplaceFirstIgnoringCase(page, "[VERSION]", HtmlEscaped(sVersion));
    page = Trim(page);
    ReplaceFirstIgnoringCase(page, "[STYLE]", AboutStyleBlock(bDark));
    return Trim(page);
}

std::string AboutAttributions() {
    return "Logo: a glyph of the icon font Font Awesome 4.7 by Dave Gandy, https://fontawesome.com\n"
           "Guest system and window pictures: glyphs of Font Awesome 4.7, https://fontawesome.com, on tiles "
           "drawn for Tolvane\n"
           "The Font Awesome font is licensed under the SIL Open Font License 1.1, "
           "https://openfontlicense.org";
}
