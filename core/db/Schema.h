#pragma once

#include <string>

struct sqlite3;

// The schema's history: the version-1 script and the steps that bring a database one version further.
namespace TSchema {

// Creates a new database file at version 1 (the template's form); fails when the file exists.
void CreateVersion1(const std::string& sPath);

// Brings the database from iFromVersion (1, 2 or 3) to the next version in one transaction together with
// its version number, so a step that fails leaves nothing half done and can be run again.
void RunUpgradeStep(sqlite3* db, int iFromVersion);

} // namespace TSchema
