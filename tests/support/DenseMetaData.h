#pragma once

#include <cstddef>
#include <string>

// The text of a "job.metadata" of iEntries entries whose [VM] lines are as short as an entry's can be
// (about seven bytes an entry): after entry "file1" with its name, the prefixes "file2" and "file1"
// alternate, so that each line begins another entry. The entries of "file1" are named sName, those of
// "file2" have no name. Its [Job] values are those of a version 1.2 backup of a machine that was shut down.
std::string DenseJobMetaData(size_t iEntries, const std::string& sName = "a");
// Writes that text to sPath a piece at a time: a test whose process then starts a program whose memory it
// measures must never have held the whole text, since the started copy of the process counts it too.
void WriteDenseJobMetaData(const std::string& sPath, size_t iEntries, const std::string& sName = "a");
// Writes, a piece at a time as above, a "job.metadata" of those [Job] values whose notes value is iBytes
// long, and one entry.
void WriteJobMetaDataWithNotes(const std::string& sPath, size_t iBytes);
