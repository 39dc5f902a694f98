#include "db/Schema.h"

#include "db/DbTransaction.h"
#include "db/SqlStatement.h"

#include <sqlite3.h>

extern const char* const cSchemaVersion1Sql;

namespace {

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

} // namespace

namespace TSchema {

void CreateVersion1(const std::string& sPath) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(sPath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    struct TCloser {
        sqlite3* db;
        ~TCloser() { sqlite3_close(db); }
    } closer{db};
    if (rc != SQLITE_OK)
        throw EDatabaseError("Cannot create database " + sPath + ": " + sqlite3_errmsg(db));
    TSqlStatement existing(db, "SELECT count(*) FROM sqlite_master");
    if (existing.Step() && existing.Int(0) != 0)
        throw EDatabaseError("Database " + sPath + " exists already");
    TDbTransaction transaction(db, TDbTransaction::tkWrite);
    ExecuteScript(db, cSchemaVersion1Sql);
    transaction.Commit();
}

void RunUpgradeStep(sqlite3* db, int iFromVersion) {
    const char* script = iFromVersion == 1   ? cUpgradeFrom1
                         : iFromVersion == 2 ? cUpgradeFrom2
                         : iFromVersion == 3 ? cUpgradeFrom3
                                             : nullptr;
    if (!script)
        throw EDatabaseError("No upgrade from database version " + std::to_string(iFromVersion));
    TDbTransaction transaction(db, TDbTransaction::tkWrite);
    ExecuteScript(db, script);
    transaction.Commit();
}

} // namespace TSchema
