#pragma once

#include <functional>

// The peak resident size, in KiB, of a child of this process that does the work and ends; -1 when it
// could not run or did not end well. The child starts with this process's pages, so only differences
// between two such children tell what a work costs.
long PeakKibOfChildDoing(const std::function<void()>& work);
