#pragma once

#include <functional>
#include <string>
#include <vector>

struct sqlite3;

// The schema's history: the version-1 script and the steps that bring a database one version further.
namespace TSchema {

// The version the last step brings a database to.
constexpr int cCurrentVersion = 4;

// Creates a new database file at version 1 (the template's form); fails when the file exists.
void CreateVersion1(const std::string& sPath);

// Calls onDatabase with a database in memory of the template's form at iVersion (1 to the current one).
void WithTemplateDatabase(int iVersion, const std::function<void(sqlite3*)>& onDatabase);

struct TIndexKey {
    std::string sColumn;
    int iColumn = 0; // its place in the table; -1 for the row identifier, -2 for an expression
    std::string sCollation;
    bool bDescending = false;
};
struct TIndex {
    std::string sName;
    std::string sOrigin; // "c" made by CREATE INDEX, "u" by a UNIQUE constraint, "pk" by the primary key
    bool bUnique = false;
    bool bPartial = false;
    std::vector<TIndexKey> keys;
};
// Every index the database holds on the table, by name, with its key columns in order.
std::vector<TIndex> IndexesOn(sqlite3* db, const std::string& sTable);
// The statement that makes an index on columns anew from them, their collations and their order (of an
// index made by CREATE INDEX that is neither unique nor partial).
std::string IndexStatement(const TIndex& index, const std::string& sTable);

// Brings the database from iFromVersion (1, 2 or 3) to the next version in one transaction together with
// its version number, so a step that fails leaves nothing half done and can be run again.
void RunUpgradeStep(sqlite3* db, int iFromVersion);

} // namespace TSchema
