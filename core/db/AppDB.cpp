#include "db/AppDB.h"

#include "db/ProcessConnection.h"
#include "db/Schema.h"
#include "db/SchemaGuard.h"
#include "db/SystemRow.h"
#include "log/LogWriter.h"
#include "platform/EndOfProgram.h"
#include "platform/Notifier.h"
#include "process/ProcessSettings.h"
#include "util/FileSystem.h"
#include "util/StringUtil.h"

#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

#ifdef SQLITE_OPEN_NOFOLLOW
constexpr int cNoFollow = SQLITE_OPEN_NOFOLLOW;
#else
constexpr int cNoFollow = 0;
#endif

const char* const cMoreThanOneSystemRow =
    "The System table has more than one row, this is unexpected.\nPlease report this to the developer.";

std::optional<TDatabaseBounds> g_bounds;

// Which file a path names, looked at without following a link: the device and the file's number there.
struct TFileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const TFileIdentity&) const = default;
};

std::optional<TFileIdentity> IdentityAt(const std::string& sPath) {
    struct stat st {};
    if (::lstat(sPath.c_str(), &st) != 0)
        return std::nullopt;
    return TFileIdentity{st.st_dev, st.st_ino};
}

// The file the held connection opened.
std::optional<TFileIdentity> g_opened;

// How often the open is tried again when the file at the path changed while it was opened.
constexpr int cOpenAttempts = 5;

// Opens the file without creating it; a link in its place is not followed: the database is the file in the
// user's folder. The file it opened is noted, named the same before and after the open, so that a file put
// in its place later is told from it.
sqlite3* OpenDatabaseFile() {
    const std::string path = TAppDB::DatabasePath();
    for (int attempt = 1;; ++attempt) {
        const std::optional<TFileIdentity> before = IdentityAt(path);
        sqlite3* db = nullptr;
        const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | cNoFollow, nullptr);
        if (rc != SQLITE_OK) {
            const std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
            sqlite3_close(db);
            throw EDatabaseError("Unable to open database " + path + ": " + msg, rc);
        }
        const std::optional<TFileIdentity> after = IdentityAt(path);
        if ((before && before == after) || attempt == cOpenAttempts) {
            g_opened = after;
            return db;
        }
        sqlite3_close(db);
    }
}

int64_t SystemRowCount() {
    TSqlStatement q(TAppDB::Connection(), "SELECT count(*) FROM \"System\"");
    return q.Step() ? q.Int(0) : 0;
}

} // namespace

namespace TAppDB {

std::string DatabasePath() {
    return IncludeTrailingPathDelimiter(sUserAppSupportPath) + "brix.db";
}

void initSQLDatabaseObject() {
    TProcessConnection::Hold(nullptr);
}

bool IsConnected() {
    return TProcessConnection::Held() != nullptr;
}

bool ConnectionServesTheFile() {
    sqlite3* const held = TProcessConnection::Held();
    if (!held || sqlite3_db_readonly(held, "main") != 0)
        return false;
    return !ConnectionFileWasReplaced();
}

bool ConnectionFileWasReplaced() {
    if (!TProcessConnection::Held())
        return false;
    const std::optional<TFileIdentity> now = IdentityAt(DatabasePath());
    return !now || now != g_opened;
}

void BoundConnections(const TDatabaseBounds& bounds) {
    g_bounds = bounds;
}

void UnboundConnections() {
    g_bounds.reset();
    TUntrustedDatabase::LiftHeapLimit();
}

std::optional<TDatabaseBounds> ConnectionBounds() {
    return g_bounds;
}

sqlite3* Connection() {
    if (sqlite3* held = TProcessConnection::Held())
        return held;
    // Never create the file: a missing database is the desktop start's job (template copy).
    sqlite3* db = OpenDatabaseFile();
    try {
        sqlite3_busy_timeout(db, cBusyTimeoutMs);
        TUntrustedDatabase::Harden(db);
        if (g_bounds)
            TUntrustedDatabase::Bound(db, *g_bounds);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    TProcessConnection::Hold(db);
    return db;
}

void connectToSQLDatabase() {
    Connection();
    if (SystemRowCount() > 1)
        TNotifier::Show(TNoticeKind::nkWarning, cMoreThanOneSystemRow);
}

int SQLDatabaseVersion() {
    if (SystemRowCount() > 1)
        TNotifier::Show(TNoticeKind::nkWarning, cMoreThanOneSystemRow);
    TSqlStatement q(Connection(), TSystemRow::SelectSql("\"DatabaseVersion\"").c_str());
    return q.Step() ? static_cast<int>(q.Int(0)) : 0;
}

std::string DatabaseVersionProblem(int iDBVersion) {
    if (iDBVersion >= 1 && iDBVersion <= cDatabaseVersion)
        return {};
    const std::string reason =
        iDBVersion < 1
            ? std::string("No database version found")
            : "Database version " + std::to_string(iDBVersion) + " is newer as the supported version " +
                  std::to_string(cDatabaseVersion) + "\nInstall a newer version of the program to continue.";
    return "Fatal Error\n" + reason;
}

void UpdateSQLDatabase(int iDBVersion) {
    int version = iDBVersion;
    if (const std::string problem = DatabaseVersionProblem(version); !problem.empty()) {
        TNotifier::Show(TNoticeKind::nkError, problem);
        StopApplication();
    }
    while (version < cDatabaseVersion) {
        WriteTextLogLine("Update Database from version " + std::to_string(version) + " to " +
                         std::to_string(version + 1));
        TSchema::RunUpgradeStep(Connection(), version);
        WriteTextLogLine("Update Database done.");
        ++version;
    }
    WriteTextLogLine("Database version is " + std::to_string(cDatabaseVersion));
}

void disconnectSQLDatabase() {
    sqlite3* const held = TProcessConnection::Held();
    if (!held)
        return;
    ForgetReusedStatements(held);
    TSchemaGuard::Forget(held);
    sqlite3_close_v2(held);
    TProcessConnection::Hold(nullptr);
    g_opened.reset();
}

std::string BooleanToString(bool b) {
    return b ? "Y" : "N";
}

bool FlagIsSet(const std::string& s) {
    return s == "Y";
}

} // namespace TAppDB
