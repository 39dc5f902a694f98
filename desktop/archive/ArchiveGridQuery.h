#pragma once

#include "desktop/archive/ArchiveGridModel.h"

#include <vector>

// The archive window's own read-only query: every archive not marked deleted whose machine and status are
// recorded, newest identifier first. It takes no input.
std::vector<TArchiveGridRow> ReadArchiveGridRows();
// Its fixed text.
const char* ArchiveGridQueryText();
