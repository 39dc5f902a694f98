#pragma once

#include <string>

// The text of a machine's row in the jobs list: its .vmx path below the home folder's virtual machine
// folder, else below the home folder, else the whole path.
std::string JobListRowText(const std::string& sVmx, const std::string& sHome);
