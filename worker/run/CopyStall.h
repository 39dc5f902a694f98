#pragma once

#include "copy/HashingCopy.h"

// The copy seam of a launch: none in the programs. A build made for the tests lets a launch hold the copy
// of one file after its first block (TOLVANE_TEST_STALL_FILE names the file) until a release file exists
// (TOLVANE_TEST_STALL_RELEASE names it; without one, for as long as the launch lives), so a test sees a
// job mid-copy, or ends the worker there, however fast the machine copies.
const TFileIoSeam* LaunchCopySeam();
