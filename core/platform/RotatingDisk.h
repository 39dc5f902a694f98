#pragma once

#include <string>

// Whether the file system that holds sFolder lies on a rotating disk, where writing several files at once
// makes the disk seek. On Linux the block device's "queue/rotational" in sysfs tells (a partition asks its
// disk); a file system without a block device (memory, network) and anything that cannot be read count
// as not rotating. sSysfs is the sysfs root ("/sys"; tests give a folder of their own).
bool IsOnRotatingDisk(const std::string& sFolder, const std::string& sSysfs = "/sys");
