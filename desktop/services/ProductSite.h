#pragma once

#include <string>

// The product's web site: the documentation pages, the home page and the forum. Every page is opened
// over https.
constexpr const char* cProductWebHost = "www.tolvane.com";
constexpr const char* cProductForumHost = "forum.tolvane.com";
// The host of the latest-version feed.
constexpr const char* cProductUpdateHost = "updates.tolvane.com";

// "https://" + the web host + sPath (a path beginning with "/").
std::string ProductPage(const std::string& sPath);
// The support forum's home page.
std::string ProductForum();
// Where the update check reads the latest version.
std::string ProductUpdateFeed();
