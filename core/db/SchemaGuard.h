#pragma once

struct sqlite3;

// The schema of the user's database decides what a statement does besides what its text says: an index on
// an expression or a default computes that expression at each new row, a generated column at each read. On a
// guarded connection no statement is prepared on a schema that TSchemaCheck has not accepted: it is looked at
// before the first statement and again whenever it changed (a statement prepared before the change fails
// with SQLITE_SCHEMA at its first step, SqlStatement.h). While it is refused, every statement fails at once
// with EDatabaseError::IsRefused: nothing is read or written until the user puts the schema right.
namespace TSchemaGuard {

// From now on db serves only an accepted schema.
void Guard(sqlite3* db);
// db is about to be closed.
void Forget(sqlite3* db);
// A statement is about to be prepared on db. Looks at the schema when it may have changed since it was last
// accepted; throws EDatabaseError::Refused when it is refused, and a busy error when it cannot be read now.
void BeforePrepare(sqlite3* db);
// A statement on db met a schema other than the one it was prepared for.
void SchemaChanged(sqlite3* db);

} // namespace TSchemaGuard
