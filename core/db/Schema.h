#pragma once

#include <functional>
#include <string>
#include <vector>

struct sqlite3;

// The schema's history: the version-1 script and the steps that bring a database one version further.
namespace TSchema {

// Creates a new database file at version 1 (the template's form); fails when the file exists.
void CreateVersion1(const std::string& sPath);

// Calls onDatabase with a database in memory of the template's form at iVersion (1 to the current one).
void WithTemplateDatabase(int iVersion, const std::function<void(sqlite3*)>& onDatabase);

struct TIndex {
    std::string sName;
    // The statement that makes it anew from its columns, of an index made by CREATE INDEX on columns.
    std::string sStatement;
};
// The indexes made by CREATE INDEX that the database holds on the table, by name; those of constraints,
// which go only with their table, are not among them. Each must be on columns only (as the schema check
// makes sure of the worker's tables): its statement names its columns, their collations and their order.
std::vector<TIndex> IndexesOn(sqlite3* db, const std::string& sTable);

// Brings the database from iFromVersion (1, 2 or 3) to the next version in one transaction together with
// its version number, so a step that fails leaves nothing half done and can be run again.
void RunUpgradeStep(sqlite3* db, int iFromVersion);

} // namespace TSchema
