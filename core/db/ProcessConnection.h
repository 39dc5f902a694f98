#pragma once

struct sqlite3;

// Where the process keeps its one open connection. TAppDB opens and closes it; a transaction asks here
// whether its connection is still the one held, so that it never undoes anything on a closed connection.
namespace TProcessConnection {

// The connection held, nullptr while none is open.
sqlite3* Held();
void Hold(sqlite3* db);

} // namespace TProcessConnection
