#pragma once

#include <string>

// The product's web site: the documentation pages, the home page and the forum. Every page is opened
// over https.
constexpr const char* cProductWebHost = "www.tolvane.com";

// "https://" + the web host + sPath (a path beginning with "/").
std::string ProductPage(const std::string& sPath);
