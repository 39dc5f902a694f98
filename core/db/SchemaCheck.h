#pragma once

#include <string>

struct sqlite3;

// Whether the program's statements on a database cost what reading and writing the rows' own values costs
// and make rows of the program's own form. Accepted are the tables of the program's schema at any of its
// versions, each with its columns (those of the first version at least), whatever the spacing, quoting and
// comments of their statements, NOT NULL or not, defaults that are plain values, and plain indexes over
// columns by any name, present or missing; triggers, views and other tables, which the program's
// statements never reach. Refused is whatever runs an expression of the file's in those statements or makes
// a row other than the program's: generated columns, defaults that are expressions, indexes on expressions
// or partial ones, unique constraints beyond the program's, tables without row identifiers, a primary key
// other than the program's, a table of the program's missing or replaced by a view, collations that are not
// built in, and a schema of more objects than any database of the program's holds.
namespace TSchemaCheck {

// The most tables, indexes, views and triggers a schema holds; the program's own have a few dozen.
constexpr long long cMaxSchemaObjects = 1000;

// Empty when db's schema is accepted, else why it is refused. Reads db's schema and nothing of its rows.
std::string Refusal(sqlite3* db);

} // namespace TSchemaCheck
