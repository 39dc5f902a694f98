#pragma once

#include <string>
#include <vector>

struct sqlite3;

// The schema's history: the version-1 script and the steps that bring a database one version further.
namespace TSchema {

// Creates a new database file at version 1 (the template's form); fails when the file exists.
void CreateVersion1(const std::string& sPath);

struct TIndex {
    std::string sName;
    std::string sStatement; // the one that makes it
};
// The indexes the database holds on the table, by name; those of constraints, which have no statement of
// their own and go only with their table, are not among them.
std::vector<TIndex> IndexesOn(sqlite3* db, const std::string& sTable);
// The same in a version-1 database, the template's.
std::vector<TIndex> Version1IndexesOn(const std::string& sTable);

// Brings the database from iFromVersion (1, 2 or 3) to the next version in one transaction together with
// its version number, so a step that fails leaves nothing half done and can be run again.
void RunUpgradeStep(sqlite3* db, int iFromVersion);

} // namespace TSchema
