#pragma once

#include "util/FileIoSeam.h"

// The file seam of a launch: none in the programs. A build made for the tests lets a launch hold the copy
// of one file after its first block, or its removal from an archive before it happens
// (TOLVANE_TEST_STALL_FILE names the file), until a release file exists (TOLVANE_TEST_STALL_RELEASE names
// it; without one, for as long as the launch lives), so a test sees a job mid-copy or mid-deletion, or ends
// the worker there, however fast the machine works. It also lets the backup disk
// fill up at one file: every write of the file that TOLVANE_TEST_DISK_FULL_FILE names (a copy, or an
// archive file such as "job.metadata", whose new contents go to a temporary name beside it first) fails
// with ENOSPC.
const TFileIoSeam* LaunchCopySeam();
