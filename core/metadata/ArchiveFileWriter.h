#pragma once

#include "util/FileIoSeam.h"

#include <string>

// Writes one of an archive's own files ("job.metadata", "vminfo.metadata", "schedule.metadata", the ".hint"
// file) whole in place of the old one (WriteFileAtomically): the old one stays when the new one cannot be
// written, and nothing of the attempt is left. Answers why it could not, as a job records it ("Unable to
// write <name>: <reason>"), after a log line with the whole path; empty when it was written. pSeam replaces
// the writes (tests only).
[[nodiscard]] std::string WriteArchiveFile(const std::string& sFile, const std::string& sBytes,
                                           const TFileIoSeam* pSeam = nullptr);
