/*
 * One pointer, private to this file, that Hold replaces and Held returns.
 */
#include "db/ProcessConnection.h"

namespace {

sqlite3* g_held = nullptr;

} // namespace

namespace TProcessConnection {

sqlite3* Held() {
    return g_held;
}

void Hold(sqlite3* db) {
    g_held = db;
}

} // namespace TProcessConnection
