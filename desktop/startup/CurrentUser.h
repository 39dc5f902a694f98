#pragma once

#include <string>

// The desktop user, stored in the System row as the owner the worker gives restored machines. A tool that
// is missing or fails gives an empty text.
std::string GetCurrentUserName();
std::string GetCurrentUserGroup();
std::string FullUserName();
// The full-name field of an account line as "id -P" prints it (the eighth colon-separated field, blanks
// kept); empty when the line has fewer than eight colons.
std::string FullNameFromAccountLine(const std::string& sLine);
void storeCurrentUser();
