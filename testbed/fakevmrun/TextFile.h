#pragma once

#include <string>

// File and text helpers of the fake vmrun. The fake links nothing of the product, so that the product's
// readers are always tested against files that their own code did not write.
namespace fakevmrun {

// The whole file; empty when it is missing.
std::string ReadText(const std::string& sPath);
// Written to a temporary file beside it and renamed into place; throws when that fails.
void WriteText(const std::string& sPath, const std::string& sText);
void AppendText(const std::string& sPath, const std::string& sText);

std::string Trim(const std::string& s);
std::string Lower(std::string s);
bool IEquals(const std::string& a, const std::string& b);
bool IEndsWith(const std::string& s, const std::string& sEnd);

// Folder and file name of a path ("" folder for a bare name).
std::string FolderOf(const std::string& sPath);
std::string NameOf(const std::string& sPath);
// A name as written in a machine's files: bare or relative names lie in the machine's folder.
std::string ResolveIn(const std::string& sFolder, const std::string& sName);

} // namespace fakevmrun
