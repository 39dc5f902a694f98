/*
 * Builds https addresses on the product's hosts: a page from a path, the forum root and the update
 * feed. A path is appended straight after the host, so it needs a leading slash.
 */
#include "desktop/services/ProductSite.h"

std::string ProductPage(const std::string& sPath) {
    return std::string("https://") + cProductWebHost + sPath;
}

std::string ProductForum() {
    return std::string("https://") + cProductForumHost + "/";
}

std::string ProductUpdateFeed() {
    return std::string("https://") + cProductUpdateHost + "/updates/tolvane/1/latest.xml";
}
