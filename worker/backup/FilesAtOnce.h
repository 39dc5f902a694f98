#pragma once

#include <string>

// How many files a backup copies at once. Each copy digests on one core while its reads and writes take a
// little of others, so half the cores keep them busy without taking the machine from everything else. A
// rotating disk writes one file at a time: several at once would make it seek between them.
int FilesAtOnce(bool bRotatingTarget, unsigned iCores);
// For the archive folder sTarget on this machine.
int FilesAtOnceFor(const std::string& sTarget);
