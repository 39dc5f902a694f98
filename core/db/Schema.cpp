#include "db/Schema.h"

#include "db/DbTransaction.h"
#include "db/SqlStatement.h"
#include "util/StringUtil.h"

#include <sqlite3.h>

extern const char* const cSchemaVersion1Sql;

namespace {

// Each script's last statement writes the version it reaches to the first System row, inside the
// step's transaction, so the stored version never runs ahead of the changes.
const char* const cUpgradeFrom1 = R"(
ALTER TABLE "System" ADD COLUMN "currentJobActive" TEXT NOT NULL DEFAULT 'N';
ALTER TABLE "System" ADD COLUMN "currentJobArchiveID" INTEGER NOT NULL DEFAULT 0;
ALTER TABLE "System" ADD COLUMN "currentJobVmx" TEXT NOT NULL DEFAULT '';
ALTER TABLE "System" ADD COLUMN "currentJobStartTime" TEXT NOT NULL DEFAULT '';
ALTER TABLE "System" ADD COLUMN "currentJobType" INTEGER NOT NULL DEFAULT 0;
ALTER TABLE "System" ADD COLUMN "lastJobOK" TEXT NOT NULL DEFAULT 'N';
ALTER TABLE "System" ADD COLUMN "lastJobTime" TEXT NOT NULL DEFAULT '';
ALTER TABLE "System" ADD COLUMN "lastJobName" TEXT NOT NULL DEFAULT '';
UPDATE "System" SET "DatabaseVersion" = 2 WHERE rowid = (SELECT MIN(rowid) FROM "System");
)";

const char* const cUpgradeFrom2 = R"(
INSERT INTO "BackupProcess" ("ID", "Description") VALUES (9, 'Discovered');
INSERT INTO "BackupStatus" ("ID", "Description") VALUES (7, 'Imported');
UPDATE "System" SET "DatabaseVersion" = 3 WHERE rowid = (SELECT MIN(rowid) FROM "System");
)";

const char* const cUpgradeFrom3 = R"(
INSERT INTO "BackupProcess" ("ID", "Description") VALUES (10, 'Compressing');
INSERT INTO "BackupProcess" ("ID", "Description") VALUES (11, 'Decompressing');
INSERT INTO "BackupStatus" ("ID", "Description") VALUES (8, 'Compressed');
INSERT INTO "BackupStatus" ("ID", "Description") VALUES (9, 'Decompressed');
ALTER TABLE "System" ADD COLUMN "currentJobProgress" INTEGER NOT NULL DEFAULT 0;
ALTER TABLE "System" ADD COLUMN "currentJobCancelled" TEXT NOT NULL DEFAULT 'N';
ALTER TABLE "BackupArchive" ADD COLUMN "ZipFileName" TEXT NOT NULL DEFAULT '';
ALTER TABLE "BackupArchive" ADD COLUMN "CompressedSize" TEXT NOT NULL DEFAULT '0';
UPDATE "System" SET "DatabaseVersion" = 4 WHERE rowid = (SELECT MIN(rowid) FROM "System");
)";

// A connection of its own to a database file, created when missing, closed with this object.
class TOwnConnection {
public:
    // A failed open may still hand back a handle; its message is read before it is closed, and
    // sqlite3_errstr of the code serves when there is no handle.
    explicit TOwnConnection(const std::string& sPath) {
        const int rc =
            sqlite3_open_v2(sPath.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            const std::string msg = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
            sqlite3_close(m_db);
            throw EDatabaseError("Cannot create database " + sPath + ": " + msg, rc);
        }
    }
    ~TOwnConnection() { sqlite3_close(m_db); }
    TOwnConnection(const TOwnConnection&) = delete;
    TOwnConnection& operator=(const TOwnConnection&) = delete;
    sqlite3* Get() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

void WriteVersion1(sqlite3* db) {
    TDbTransaction transaction(db, TDbTransaction::tkWrite);
    ExecuteScript(db, cSchemaVersion1Sql);
    transaction.Commit();
}

} // namespace

namespace TSchema {

void CreateVersion1(const std::string& sPath) {
    const TOwnConnection connection(sPath);
    sqlite3* db = connection.Get();
    // Any sqlite_master entry means the file already has a schema; a file just created by the open
    // has none, and a count of 0 lets version 1 be written.
    TSqlStatement existing(db, "SELECT count(*) FROM sqlite_master");
    if (existing.Step() && existing.Int(0) != 0)
        throw EDatabaseError("Database " + sPath + " exists already");
    WriteVersion1(db);
}

void WithTemplateDatabase(int iVersion, const std::function<void(sqlite3*)>& onDatabase) {
    const TOwnConnection connection(":memory:");
    WriteVersion1(connection.Get());
    // Example: iVersion 4 runs the steps from 1, 2 and 3, and iVersion 1 runs none; a version past
    // the current one reaches step 4 and throws.
    for (int version = 1; version < iVersion; ++version)
        RunUpgradeStep(connection.Get(), version);
    onDatabase(connection.Get());
}

std::vector<TIndex> IndexesOn(sqlite3* db, const std::string& sTable) {
    std::vector<TIndex> indexes;
    {
        TSqlStatement list(db, "SELECT \"name\", \"origin\", \"unique\", \"partial\" FROM "
                               "pragma_index_list(?1, 'main') ORDER BY \"name\"");
        list.Bind(1, sTable);
        while (list.Step())
            indexes.push_back({list.Text(0), list.Text(1), list.Int(2) != 0, list.Int(3) != 0, {}});
    }
    for (TIndex& index : indexes) {
        // index_xinfo also lists the row identifier kept in each entry; the key filter drops it
        // and leaves the declared columns in index order.
        TSqlStatement keys(db, "SELECT \"name\", \"cid\", \"coll\", \"desc\" FROM pragma_index_xinfo(?1, "
                               "'main') WHERE \"key\" ORDER BY \"seqno\"");
        keys.Bind(1, index.sName);
        while (keys.Step())
            index.keys.push_back(
                {keys.Text(0), static_cast<int>(keys.Int(1)), keys.Text(2), keys.Int(3) != 0});
    }
    return indexes;
}

std::string IndexStatement(const TIndex& index, const std::string& sTable) {
    std::string columns;
    // Example: keys a and b, b with NOCASE and DESC, give the list a, b COLLATE NOCASE DESC, names
    // quoted; BINARY, the default, is not written, and neither UNIQUE nor a WHERE part ever is.
    for (const TIndexKey& key : index.keys)
        columns +=
            std::string(columns.empty() ? "" : ", ") + QuotedIdentifier(key.sColumn) +
            (SameText(key.sCollation, "BINARY") ? "" : " COLLATE " + QuotedIdentifier(key.sCollation)) +
            (key.bDescending ? " DESC" : "");
    return "CREATE INDEX " + QuotedIdentifier(index.sName) + " ON " + QuotedIdentifier(sTable) + " (" +
           columns + ")";
}

void RunUpgradeStep(sqlite3* db, int iFromVersion) {
    // Versions with no script, 0 or 4 and up, throw before any transaction starts.
    const char* script = iFromVersion == 1   ? cUpgradeFrom1
                         : iFromVersion == 2 ? cUpgradeFrom2
                         : iFromVersion == 3 ? cUpgradeFrom3
                                             : nullptr;
    if (!script)
        throw EDatabaseError("No upgrade from database version " + std::to_string(iFromVersion));
    // Inside an open transaction this is a savepoint, so the step lands only when the outer one
    // commits.
    TDbTransaction transaction(db, TDbTransaction::tkWrite);
    ExecuteScript(db, script);
    transaction.Commit();
}

} // namespace TSchema
