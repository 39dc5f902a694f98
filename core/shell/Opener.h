#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

// Handing an address or a folder to the system's opener. Only an https address or the absolute path of
// an existing folder is ever handed over; anything else is refused with a log line.
namespace TShell {

// Opens a web page in the browser or shows a folder in the file manager.
void Open(const std::string& sCommand);

} // namespace TShell

bool IsHttpsAddress(const std::string& s);
bool IsOpenableTarget(const std::string& s);
// The system's opener, found on the default search path; empty when there is none.
std::string SystemOpenerPath();
// Starts sOpener with sTarget as its one argument when the target is openable; false when refused or
// not started. On Linux the opener runs detached, as it may stay with the browser it starts.
bool StartOpener(const std::string& sOpener, const std::string& sTarget);

// What became of handing a target to the opener.
struct TOpenerStart {
    pid_t pid = -1;       // the opener, running detached; -1 when none was started
    std::string sFailure; // why none was started (logged); empty when one was
};
// As StartOpener, but the caller follows the opener it started with OpenerOutcome until it has ended, or
// leaves it to be reaped with ForgetOpener.
TOpenerStart LaunchOpener(const std::string& sOpener, const std::string& sTarget);
// Nothing while the opener runs; once it has ended (it is reaped then), an empty text when it succeeded,
// else why it failed (logged).
std::optional<std::string> OpenerOutcome(pid_t pid, const std::string& sOpener, const std::string& sTarget);
// Leaves an opener from LaunchOpener to be reaped with the others once it ends.
void ForgetOpener(pid_t pid);
