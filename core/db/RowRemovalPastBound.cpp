#include "db/RowRemovalPastBound.h"

#include "db/AppDB.h"
#include "db/DbTransaction.h"
#include "db/Schema.h"
#include "db/SqlStatement.h"

namespace TAppDB {

void RemoveRowsPastBound(const std::string& sTable, const std::vector<int64_t>& rowIDs) {
    sqlite3* db = Connection();
    TDbTransaction transaction(db, TDbTransaction::tkWrite);
    // Dropping an index frees its pages without reading a key; each is made again from its columns. Those
    // of constraints go only with their table (the schema check leaves none on the tables this serves).
    std::vector<TSchema::TIndex> indexes = TSchema::IndexesOn(db, sTable);
    std::erase_if(indexes, [](const TSchema::TIndex& index) { return index.sOrigin != "c"; });
    for (const TSchema::TIndex& index : indexes)
        ExecuteScript(db, ("DROP INDEX " + QuotedIdentifier(index.sName)).c_str());
    for (const int64_t id : rowIDs) {
        TSqlStatement remove(db, ("DELETE FROM " + QuotedIdentifier(sTable) + " WHERE rowid = ?1").c_str());
        remove.Bind(1, id).Execute();
    }
    for (const TSchema::TIndex& index : indexes)
        ExecuteScript(db, TSchema::IndexStatement(index, sTable).c_str());
    transaction.Commit();
}

} // namespace TAppDB
