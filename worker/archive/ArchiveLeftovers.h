#pragma once

#include "db/BackupArchiveRecord.h"
#include "worker/archive/ArchiveFolder.h"

#include <string>
#include <vector>

// What the jobs on an archive make for a while and do not keep, and what is left of it when a job is cut
// short (a kill, a power cut, a database that stops taking writes): the folder a compression works in,
// which holds its include list and zip's temporary file, and the zip of an archive whose row says it is
// plain (one a compression never finished, or one a decompression has not removed yet: the row names it
// until it is gone). What an earlier release's compression or metadata write left in the archive folder
// itself counts too. A name that one of the archive's file rows stores is the archive's own file, never a
// leftover, whatever it is called.

// The zip of a plain archive's row is a leftover only while every file of the rows is beside it: one beside
// which files are missing may be all that is left of them (a row older than the disk, as a database file put
// back from a copy holds), and is the archive's own.

// The folder a compression works in, inside the archive folder.
inline constexpr const char* cZipWorkFolder = "compress.tmp";

// Whether the zip the row names is the archive's own: the row says compressed, or its zip holds files
// missing beside it.
bool NamedZipIsOwn(const TArchiveFolder& folder, const TBackupArchiveRecord& archive,
                   const TBackupArchiveDetailList& lines);
// Removes the zip the archive's row names, whether the row says compressed or not; true when none is
// there any more (or the row names none), else logged.
bool RemoveNamedZip(const TArchiveFolder& folder, const TBackupArchiveRecord& archive);
// The leftovers that are in the folder, in the order of their removal, a plain archive's zip last; nothing is
// changed.
std::vector<std::string> LeftoversThere(const TArchiveFolder& folder, const TBackupArchiveRecord& archive,
                                        const TBackupArchiveDetailList& lines);
// Removes the leftovers of the folder but a plain archive's zip, the work folder first: a zip that a killed
// worker left running can only finish into it, or not at all. The name of the first that stayed, logged;
// empty when none did.
std::string RemoveWorkLeftovers(const TArchiveFolder& folder, const TBackupArchiveDetailList& lines);
// Removes every leftover of the folder, the work leftovers first and then a plain archive's zip, whose name
// the row drops once it is gone; a zip that is the archive's own stays, and the row says compressed when it
// holds every file of the rows. The name of the first that stayed, logged; empty when none did.
std::string RemoveJobLeftovers(const TArchiveFolder& folder, const TBackupArchiveRecord& archive,
                               const TBackupArchiveDetailList& lines);
