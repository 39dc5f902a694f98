#pragma once

#include <string>
#include <vector>

// The addresses of a comma-separated list, each trimmed, empty entries dropped.
std::vector<std::string> SplitAddressList(const std::string& sList);

// A bare address "local@domain" that can stand both in a header and in an SMTP command: one "@" with text
// on both sides, and no blank, control character or character that delimits addresses or commands.
bool IsPlainMailAddress(const std::string& sAddress);
