/*
 * Builds product page addresses by putting the https scheme and the web host before a path.
 */
#include "desktop/app/ProductSite.h"

std::string ProductPage(const std::string& sPath) {
    return std::string("https://") + cProductWebHost + sPath;
}
