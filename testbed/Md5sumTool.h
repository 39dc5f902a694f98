#pragma once

#include <map>
#include <string>
#include <vector>

// Digests by the system's md5sum, apart from the product's own digest code; keyed by path. A file md5sum
// cannot read has none.
std::map<std::string, std::string> Md5sum(const std::vector<std::string>& paths);
