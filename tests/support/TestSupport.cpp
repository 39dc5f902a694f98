/*
 * Helpers shared by the tests: temporary folders, file and log reading, polling until a condition
 * holds, forked helper processes, ownership snapshots and a fixture state for the core's
 * process-wide settings. TCoreFixtureState is the hub. It sends notices into a vector, turns the
 * end of the program into a TProgramEnded exception and points the log paths into its own
 * temporary folder. SysLog, AppLog and SysLogHas then read the logs from there. LogMessages strips
 * time stamps so that tests compare only message text.
 */
#include "tests/support/TestSupport.h"

#include "db/AppDB.h"
#include "log/RecurringLines.h"
#include "platform/EndOfProgram.h"
#include "process/ProcessSettings.h"
#include "rights/ActingUser.h"
#include "rights/TrustedProgram.h"
#include "shell/ToolLimits.h"
#include "util/StringUtil.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

TTempDir::TTempDir() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; mkdtemp replaces the six X's in place, which is why it is
    // given pattern.data().
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tolvane-test-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TTempDir::~TTempDir() {
    std::error_code ec;
    // Owner rights go back on the top folder first, so a test that made it read-only does not
    // block remove_all; errors are swallowed because the destructor must not throw.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(m_path, ec);
}

std::string ReadFileText(const std::string& sPath) {
    // A missing or unreadable file reads as an empty string rather than failing.
    std::ifstream in(sPath, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFileText(const std::string& sPath, const std::string& sText) {
    std::ofstream out(sPath, std::ios::binary | std::ios::trunc);
    out << sText;
}

void WriteScript(const std::string& sPath, const std::string& sText) {
    WriteFileText(sPath, sText);
    std::filesystem::permissions(sPath, std::filesystem::perms::owner_all |
                                            std::filesystem::perms::group_read |
                                            std::filesystem::perms::group_exec);
}

std::vector<std::string> LogMessages(const std::string& sPath) {
    std::vector<std::string> out;
    for (const std::string& line : SplitLines(ReadFileText(sPath))) {
        // " yyyy-mm-dd hh:nn:ss.zzz message": the message starts at column 25.
        if (line.size() >= 25 && line[0] == ' ' && line[5] == '-' && line[14] == ':')
            out.push_back(line.substr(25));
        else
            out.push_back(line);
    }
    return out;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& sLine) {
    return std::find(lines.begin(), lines.end(), sLine) != lines.end();
}

bool HasLineWith(const std::vector<std::string>& lines, const std::vector<std::string>& parts) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        // An empty parts list matches every line, so the result is then true whenever lines is
        // non-empty.
        return std::all_of(parts.begin(), parts.end(),
                           [&](const std::string& part) { return line.find(part) != std::string::npos; });
    });
}

bool HasLogMessage(const std::string& sPath, const std::string& sLine) {
    return HasLine(LogMessages(sPath), sLine);
}

std::vector<std::string> SysLog() {
    return LogMessages(sSystemLogPath + sSystemLogFileName);
}

std::vector<std::string> AppLog() {
    return LogMessages(sUserAppLogPath + sAppLogFileName);
}

bool SysLogHas(const std::string& sLine) {
    return HasLogMessage(sSystemLogPath + sSystemLogFileName, sLine);
}

std::vector<std::string> WithoutLogHeaders(std::vector<std::string> messages) {
    std::erase_if(messages, [](const std::string& s) {
        return s == "Creating new log..." || s == "Rollover new log...";
    });
    return messages;
}

TForkedChild::TForkedChild(const std::function<bool()>& body) {
    // After fork both processes are inside this constructor: the parent returns with the child's
    // pid, and the child runs the body and never returns.
    m_pid = ::fork();
    if (m_pid < 0)
        throw std::runtime_error("fork failed");
    if (m_pid != 0)
        return;
    // The code stays 2 when body throws; _exit skips atexit handlers, static destructors and stdio
    // flushing, so the child runs none of the test's clean-up.
    int code = 2;
    try {
        code = body() ? 0 : 1;
    } catch (...) {
    }
    ::_exit(code);
}

TForkedChild::~TForkedChild() {
    Wait();
}

int TForkedChild::Wait() {
    // After the first wait m_pid is -1, so later calls and the destructor return the stored code
    // without waiting again.
    if (m_pid <= 0)
        return m_exitCode;
    int status = 0;
    // The wait is retried only when a signal interrupts it.
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    // A child ended by a signal gives -1.
    m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m_exitCode;
}

namespace {

// The process-wide settings of a program that has set none.
void ResetCoreState() {
    ResetProcessSettings();
    TActingUser::Forget();
    RequireTrustedPrograms(false);
    TAppDB::disconnectSQLDatabase();
    TAppDB::UnboundConnections();
    ProcessRecurringLines().Forget();
    CapToolTimeLimits(std::chrono::milliseconds(0));
}

} // namespace

TCoreFixtureState::TCoreFixtureState() {
    // The reset runs first, so each test starts from the same settings whatever an earlier test
    // left. The members, temp among them, are built before this body, so temp.Path() is usable
    // here.
    ResetCoreState();
    // The lambda captures this; the destructor clears the notifier, so no notice lands in a
    // destroyed vector.
    TNotifier::Set([this](TNoticeKind kind, const std::string& text) { notices.emplace_back(kind, text); });
    ResetEndOfProgram();
    AddCloseStep(TAppDB::disconnectSQLDatabase);
    // Throwing lets a test catch TProgramEnded and check the exit code instead of losing the whole
    // test process.
    SetEndOfProgramHook([](int code) { throw TProgramEnded{code}; });
    sUserAppLogPath = temp.Path() + "/logs/";
    sAppLogFileName = "TolvaneGUI.log";
    sSystemLogPath = temp.Path() + "/syslogs/";
    sSystemLogFileName = "tolvaneWorker.log";
}

TCoreFixtureState::~TCoreFixtureState() {
    // Reverses the constructor: the database closes and the notifier is cleared before the
    // settings are reset. The members are destroyed after this body, temp first and
    // savedEnvironment last.
    TAppDB::disconnectSQLDatabase();
    TNotifier::Set(nullptr);
    ResetEndOfProgram();
    ResetCoreState();
}

std::optional<TTestAccount> UnprivilegedAccount() {
    const struct passwd* pw = ::getpwnam("nobody");
    // Handing files to another account needs root, so a run that is not root gets nothing, and so
    // does a "nobody" that maps to uid 0.
    if (::geteuid() != 0 || !pw || pw->pw_uid == 0)
        return std::nullopt;
    // The account must reach the temporary folders the tests make for it.
    const char* tmp = std::getenv("TMPDIR");
    // Walks from the temp folder up to "/", where parent_path returns the path itself. Every
    // folder on the way needs execute for others, or the account could not reach the test folders.
    for (std::filesystem::path folder = tmp && *tmp ? tmp : "/tmp";; folder = folder.parent_path()) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH))
            return std::nullopt;
        if (folder == folder.parent_path())
            break;
    }
    return TTestAccount{pw->pw_uid, pw->pw_gid, pw->pw_name};
}

std::string CurrentUserName() {
    const struct passwd* pw = ::getpwuid(::geteuid());
    return pw ? pw->pw_name : "";
}

void GiveTree(const std::string& sPath, const TTestAccount& account) {
    namespace fs = std::filesystem;
    // lchown changes a link itself, not its target, so a link that points outside the tree does
    // not give its target away.
    if (::lchown(sPath.c_str(), account.uid, account.gid) != 0)
        throw std::runtime_error("cannot give " + sPath + " away");
    // A link to a folder counts as a link and is not entered; the iterator below does not follow
    // links either, with its default options.
    if (!fs::is_directory(fs::symlink_status(sPath)))
        return;
    for (const auto& entry : fs::recursive_directory_iterator(sPath))
        if (::lchown(entry.path().c_str(), account.uid, account.gid) != 0)
            throw std::runtime_error("cannot give " + entry.path().string() + " away");
}

uid_t OwnerOf(const std::string& sPath) {
    struct stat st {};
    return ::lstat(sPath.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

std::map<std::string, std::string> TreeState(const std::string& sFolder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> state;
    // Keys are paths relative to sFolder, kept sorted by the map, so two snapshots compare equal
    // only when every entry matches. Example: a regular file with mode 0100644 owned by root reads
    // "33188 0 0 " followed by its contents; the mode's type bits give the kind.
    for (const auto& entry : fs::recursive_directory_iterator(sFolder)) {
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        std::string value =
            std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " " + std::to_string(st.st_gid);
        if (S_ISREG(st.st_mode))
            value += " " + ReadFileText(entry.path().string());
        else if (S_ISLNK(st.st_mode))
            value += " -> " + fs::read_symlink(entry.path()).string();
        state[fs::relative(entry.path(), sFolder).string()] = value;
    }
    return state;
}

bool ProcessRuns(pid_t pid) {
    // Signal 0 only checks whether the process exists; EPERM means it exists under another user,
    // so that case goes on to /proc.
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return false;
    // The state follows the parenthesised name in /proc/PID/stat.
    const std::string stat = ReadFileText("/proc/" + std::to_string(pid) + "/stat");
    // rfind finds the last ')' because the name may itself hold parentheses; ") Z" marks a zombie.
    // An unreadable stat file reads empty and counts as not running.
    const size_t close = stat.rfind(')');
    return !stat.empty() && (close == std::string::npos || stat.compare(close, 3, ") Z") != 0);
}

bool ProcessGoneWithin(pid_t pid, int iSeconds) {
    return pid > 0 && HoldsWithin([pid] { return !ProcessRuns(pid); }, iSeconds);
}

bool HoldsWithin(const std::function<bool()>& condition, int iSeconds) {
    // steady_clock keeps the deadline safe from wall-clock changes. The condition is checked
    // before the deadline in each round, so it is checked at least once even when iSeconds is 0.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(iSeconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
