#pragma once

#include <string>

// Before a scheduled backup reuses its rotation slot, the archive that the slot held is removed from the
// disk and its rows are marked deleted.
void ProcessDeleteBeforeRotate(const std::string& sTarget);
