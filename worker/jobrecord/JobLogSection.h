#pragma once

#include "worker/jobrecord/JobWorker.h"

#include <string>

// Every job's lines in the worker log stand between two banner lines ("|" and 75 blanks, "|" and 75
// hyphens, each closed by "|"): the opening banner is followed by the job's title, the closing one by an
// empty line.
void OpenJobLogSection(TJobType eJobType);
// The title of a job's section: "Starting Backup Job", "Starting Restore Job", ...
std::string JobSectionTitle(TJobType eJobType);
void CloseJobLogSection();
