#pragma once

#include <string>

// The include list that tells zip which files of an archive folder to pack: one name a line, each ended by
// a line feed. The list lies on a backup disk, so it is never written through a link.

// An existing list gives true; otherwise the list is created empty and true means it exists now.
bool CreateIfNotExistsIncludeList(const std::string& sPath);
// Appends sLine and a line feed to sFolder + sListName, when the folder and the list exist or can be made.
void WriteIncludeListLine(const std::string& sFolder, const std::string& sListName, const std::string& sLine);
