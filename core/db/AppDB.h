#pragma once

#include "db/Schema.h"
#include "db/SqlStatement.h"
#include "db/UntrustedDatabase.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

// The application database: one process-wide connection to "brix.db" in the per-user folder, opened
// without creating a missing file, with a busy time-out of 10 s and SQLite's default rollback journal.
namespace TAppDB {

constexpr int cDatabaseVersion = TSchema::cCurrentVersion;
constexpr int cBusyTimeoutMs = 10000;
static_assert(TDatabaseBounds{}.iBusyTimeoutMs == cBusyTimeoutMs);

// sUserAppSupportPath with a "/" added when missing, + "brix.db".
std::string DatabasePath();

void initSQLDatabaseObject();
// Every connection opened from now on is bounded so (UntrustedDatabase.h): the worker's, which acts as
// root on what the user's database says. Without it a connection is only hardened.
void BoundConnections(const TDatabaseBounds& bounds);
// Back to connections that are only hardened, and to no limit on SQLite's memory in the process: as in a
// process that never bounded them.
void UnboundConnections();
// What BoundConnections set; none while connections are only hardened.
std::optional<TDatabaseBounds> ConnectionBounds();
void connectToSQLDatabase();
// True while the process holds an open connection.
bool IsConnected();
// Whether the connection held can still serve the file at the database's path: it writes (a file that was
// write-protected when it was opened is opened read-only, and stays so), and the path names the file it
// opened (a restore of the home folder puts another file there). False without a connection.
bool ConnectionServesTheFile();
// Whether the path no longer names the file the held connection opened (false without a connection).
bool ConnectionFileWasReplaced();
// The open connection; re-opens it first when it is not open.
sqlite3* Connection();
int SQLDatabaseVersion();
// Empty when UpdateSQLDatabase can bring a database of this version to the current one; otherwise the
// message it shows before it ends the program.
std::string DatabaseVersionProblem(int iDBVersion);
void UpdateSQLDatabase(int iDBVersion);
// Safe to call more than once: a released connection is never touched again.
void disconnectSQLDatabase();

std::string BooleanToString(bool b);
// The words for True in the e-mail flags of the System row (read with StringToBoolean of util/BooleanText.h).
inline constexpr std::array<std::string_view, 2> cTrueWords = {"t", "y"};
// How flag columns are read: True only for exactly "Y".
bool FlagIsSet(const std::string& s);

} // namespace TAppDB
