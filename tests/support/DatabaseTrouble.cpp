/*
 * Implements the kinds of trouble behind TDatabaseTrouble: a second connection that holds a
 * transaction open, an index planted and dropped through short-lived connections, or the immutable
 * flag on the database file or its folder. The factory functions pick the class, and callers pair
 * Begin with End. ReadFileAsItStands opens the file through a URI marked immutable, so it can read
 * while the others keep every lock.
 */
#include "tests/support/DatabaseTrouble.h"

#include "tests/support/DatabaseSupport.h"
#include "tests/support/UndeletableFile.h"
#include "util/FileSystem.h"

#include <sqlite3.h>

namespace {

// Each call opens its own connection and closes it on return. The result is false when either the
// open or the statement fails.
bool Exec(const std::string& sDatabase, const std::string& sSql) {
    const TOtherConnection other = OpenOtherConnection(sDatabase);
    return other && sqlite3_exec(other.get(), sSql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

class THeldLock : public TDatabaseTrouble {
public:
    THeldLock(const std::string& sDatabase, bool bExclusive) : m_path(sDatabase), m_exclusive(bExclusive) {}
    bool Begin() override {
        // The connection stays in m_other until End, which keeps the transaction and its lock
        // held. IMMEDIATE takes the write lock, and EXCLUSIVE also keeps readers out.
        m_other = std::make_unique<TOtherConnection>(OpenOtherConnection(m_path));
        return *m_other && sqlite3_exec(m_other->get(), m_exclusive ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE",
                                        nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    void End() override {
        // The rollback drops the open transaction before the connection closes.
        sqlite3_exec(m_other->get(), "ROLLBACK", nullptr, nullptr, nullptr);
        m_other.reset();
    }

private:
    std::string m_path;
    bool m_exclusive;
    std::unique_ptr<TOtherConnection> m_other;
};

class TRefusedSchema : public TDatabaseTrouble {
public:
    explicit TRefusedSchema(const std::string& sDatabase) : m_path(sDatabase) {}
    // The index is on the expression abs("ID"). It is removed through another short connection.
    bool Begin() override { return Exec(m_path, "CREATE INDEX \"planted\" ON \"Log\" (abs(\"ID\"))"); }
    void End() override { Exec(m_path, "DROP INDEX \"planted\""); }

private:
    std::string m_path;
};

// The immutable flag on a file or folder while the trouble lasts.
class TFrozen : public TDatabaseTrouble {
public:
    TFrozen(const std::string& sDatabase, const std::string& sFrozen, const std::string& sProgress)
        : m_path(sDatabase), m_frozen(sFrozen), m_progress(sProgress) {}
    bool Begin() override {
        // The progress is written before freezing, because once the flag is set the database takes
        // no write. ImmutableFile passes an empty value, which skips this step.
        if (!m_progress.empty() &&
            !Exec(m_path, "UPDATE \"System\" SET \"currentJobProgress\" = " + m_progress))
            return false;
        m_flag = std::make_unique<TUndeletableFile>(m_frozen);
        return m_flag->Set();
    }
    // Destroying the guard clears the flag only if Set had succeeded.
    void End() override { m_flag.reset(); }

private:
    std::string m_path;
    std::string m_frozen;
    std::string m_progress;
    std::unique_ptr<TUndeletableFile> m_flag;
};

} // namespace

std::unique_ptr<TDatabaseTrouble> HeldLock(const std::string& sDatabase, bool bExclusive) {
    return std::make_unique<THeldLock>(sDatabase, bExclusive);
}

std::unique_ptr<TDatabaseTrouble> RefusedSchema(const std::string& sDatabase) {
    return std::make_unique<TRefusedSchema>(sDatabase);
}

std::unique_ptr<TDatabaseTrouble> ReadOnlyFolder(const std::string& sDatabase, const std::string& sProgress) {
    // The folder holding the database is frozen, not the file itself.
    return std::make_unique<TFrozen>(sDatabase, ExtractFilePath(sDatabase), sProgress);
}

std::unique_ptr<TDatabaseTrouble> ImmutableFile(const std::string& sDatabase) {
    return std::make_unique<TFrozen>(sDatabase, sDatabase, "");
}

long long ReadFileAsItStands(const std::string& sDatabase, const std::string& sSql) {
    std::string uri = "file:";
    // '%', '?', '#' and space are percent-encoded so that the path is not read as the URI's query
    // or fragment. For example, a space (0x20) becomes "%20".
    for (const char c : sDatabase) {
        static const char cHex[] = "0123456789ABCDEF";
        if (c == '%' || c == '?' || c == '#' || c == ' ')
            uri += {'%', cHex[(c >> 4) & 0xF], cHex[c & 0xF]};
        else
            uri += c;
    }
    const TOtherConnection other =
        OpenOtherConnection(uri + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    sqlite3_stmt* stmt = nullptr;
    // The value stays -1 when the open, the prepare or the first step fails. Finalizing a null
    // statement does nothing.
    long long value = -1;
    if (other && sqlite3_prepare_v2(other.get(), sSql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}
