#pragma once

#include <string>

// The system's folder chooser, limited to one folder. Starts in Directory when it is not empty, with the
// prompt as its title. True with Directory set to the chosen folder when the user confirms; otherwise
// false and Directory unchanged.
bool SelectDirectory(const std::string& sPrompt, std::string& Directory);
