/*
 * Builds the statement texts that reach the first System row by rowid, splicing in the caller's
 * column text unchanged.
 */
#include "db/SystemRow.h"

namespace TSystemRow {

std::string UpdateSql(const char* sAssignments) {
    return std::string("UPDATE \"System\" SET ") + sAssignments +
           " WHERE rowid = (SELECT MIN(rowid) FROM \"System\")";
}

std::string SelectSql(const char* sColumns) {
    return std::string("SELECT ") + sColumns + " FROM \"System\" ORDER BY rowid LIMIT 1";
}

} // namespace TSystemRow
