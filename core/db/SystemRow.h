#pragma once

#include <string>

// Statement texts for the single System row: the first row by rowid. An update finds no row in a damaged
// database and changes nothing; a select then returns no row and the reader keeps its defaults. Each
// update names only its own columns, so two programs writing different columns never undo each other.
namespace TSystemRow {

// "UPDATE System SET <assignments> WHERE <first row>"; the assignments are the caller's own text with
// numbered parameters, never values.
std::string UpdateSql(const char* sAssignments);
// "SELECT <columns> FROM System <first row>".
std::string SelectSql(const char* sColumns);

} // namespace TSystemRow
