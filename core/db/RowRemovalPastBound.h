#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TAppDB {

// Removes the rows of sTable by their row identifiers (its INTEGER PRIMARY KEY, as the schema check makes
// sure), rows that hold a value past the bound on the connection. Removing a row removes its index entries,
// which builds each entry's key from the row's values and fails at such a value; so the table's indexes go
// first and are made again from their columns, all in one transaction: the file holds either the rows or the
// new indexes. Only the remaining rows' values are read.
void RemoveRowsPastBound(const std::string& sTable, const std::vector<int64_t>& rowIDs);

} // namespace TAppDB
