#pragma once

#include "shell/Shell.h"
#include "worker/archive/ArchiveFolder.h"
#include "worker/jobrecord/JobWorker.h"
#include "worker/jobrecord/StepResult.h"

#include <cstdint>
#include <string>

// Packing an archive folder with zip: the files named in the include list go into the zip file in the same
// folder, while zip's dots are turned into the current job's progress.

// Runs zip over the include list sListName of the archive folder into sZipName, in place of any file of
// that name. A list in a sub-folder ("folder/list") has zip keep its temporary file in that sub-folder.
TStepResult ZipFileList(const TjobWorker& job, const TArchiveFolder& folder, const std::string& sZipName,
                        const std::string& sListName, uint64_t iTotalSize);
// zip [options...] zipname input in the working folder, the callback fed with zip's output; the exit status.
int runZip(const std::string& sInput, const std::string& sZipName, const std::string& sFolder,
           const TLaunchProcedure& CallBack, const TScriptArguments& options);
// zip's dot size for iSize bytes: whole kibibytes, mebibytes, gibibytes or tebibytes with the unit's letter.
std::string dotFileSize(uint64_t iSize);
// Half the number of dots zip has printed so far, as the current job's progress.
void ZipCallBack(const std::string& sOutput);
