#pragma once

#include "platform/Notifier.h"
#include "tests/support/SavedEnvironment.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

// A temporary folder removed with everything in it at the end of the test.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const std::string& Path() const { return m_path; }
    // Path() + "/" + name.
    std::string File(const std::string& sName) const { return m_path + "/" + sName; }

private:
    std::string m_path;
};

std::string ReadFileText(const std::string& sPath);
void WriteFileText(const std::string& sPath, const std::string& sText);
// Writes an executable script (text starting with its "#!" line).
void WriteScript(const std::string& sPath, const std::string& sText);
// The messages of a log file without their time stamps, in order.
std::vector<std::string> LogMessages(const std::string& sPath);
// True when lines hold one equal to sLine.
bool HasLine(const std::vector<std::string>& lines, const std::string& sLine);
// True when lines hold one that holds every part.
bool HasLineWith(const std::vector<std::string>& lines, const std::vector<std::string>& parts);
// True when the log file holds a message equal to sLine.
bool HasLogMessage(const std::string& sPath, const std::string& sLine);
// The messages of the system log, which the worker writes, and of the desktop application's log.
std::vector<std::string> SysLog();
std::vector<std::string> AppLog();
// True when the system log holds a message equal to sLine.
bool SysLogHas(const std::string& sLine);
// The messages without the line the log writer begins each new file with.
std::vector<std::string> WithoutLogHeaders(std::vector<std::string> messages);

// A process that runs: it exists and is not a zombie.
bool ProcessRuns(pid_t pid);
// Whether the process is gone within the time: ended and reaped, or ended and left to a parent that does
// not reap (a zombie runs nothing). False for an id of 0 or below.
bool ProcessGoneWithin(pid_t pid, int iSeconds);
// Looks at the condition every few milliseconds until it holds; false when it did not within iSeconds.
bool HoldsWithin(const std::function<bool()>& condition, int iSeconds);

// A second process forked from the test, standing for the other program at work on the same files at the
// same time. The body's result becomes its exit code (0 for true, 1 for false, 2 for an exception); the
// child ends without running the test's clean-up. Close the database before forking: each process must
// open its own connection.
class TForkedChild {
public:
    explicit TForkedChild(const std::function<bool()>& body);
    ~TForkedChild();
    TForkedChild(const TForkedChild&) = delete;
    TForkedChild& operator=(const TForkedChild&) = delete;
    // The child's exit code, -1 when it did not exit normally; waits only the first time.
    int Wait();

private:
    pid_t m_pid = -1;
    int m_exitCode = -1;
};

// An account without rights of its own ("nobody") for the tests that act for another user; nothing when
// the tests do not run as root or the system has no such account.
struct TTestAccount {
    uid_t uid;
    gid_t gid;
    std::string sName;
};
std::optional<TTestAccount> UnprivilegedAccount();
// The name of the user the tests run as; empty when the account database has none.
std::string CurrentUserName();
// Gives a file tree to the account, links as links.
void GiveTree(const std::string& sPath, const TTestAccount& account);
// The owner of the entry at the path (a link's own), -1 when there is none.
uid_t OwnerOf(const std::string& sPath);
// Everything below a folder as it lies on the disk, links as links: the path below the folder and its kind,
// mode, owner and contents (a link's target).
std::map<std::string, std::string> TreeState(const std::string& sFolder);

// Raised by the test end-of-program hook in place of ending the process.
struct TProgramEnded {
    int iExitCode;
};

// Records what core code shows in message boxes and turns the end of the program into TProgramEnded after
// the database is closed, as the programs register it; starts from the process-wide settings of a program
// that has set none (no database bounds, no recurring lines held) and points the program's logs at a
// temporary folder. At its end it puts back the settings and the environment as they were.
class TCoreFixtureState {
public:
    TCoreFixtureState();
    ~TCoreFixtureState();
    TSavedEnvironment savedEnvironment;
    std::vector<std::pair<TNoticeKind, std::string>> notices;
    TTempDir temp;
};
