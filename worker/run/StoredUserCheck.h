#pragma once

#include "worker/jobrecord/JobWorker.h"

#include <optional>
#include <string>

// The worker acts for the owner of the per-user folder it serves. A database that names another desktop
// user was not written by that owner's desktop application, so none of its jobs runs.

// The information text for a job refused so, or nothing when the stored user is the owner (or none is
// stored).
std::optional<std::string> StoredUserRefusal();
// Records the job as failed with that text, in a log section of its own, without doing any of its work.
void RefuseJob(const TjobWorker& job, const std::string& sReason);
