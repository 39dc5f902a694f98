#pragma once

#include <string>

// Handing an address or a folder to the desktop's opener. Only an https address or the absolute path of
// an existing folder is ever handed over; anything else is refused with a log line.
namespace TShell {

// Opens a web page in the browser or shows a folder in the file manager.
void Open(const std::string& sCommand);
// Opens Link as a web address in the default browser.
void OpenLinkInDefaultBrowser(const std::string& Link);

} // namespace TShell

bool IsHttpsAddress(const std::string& s);
bool IsOpenableTarget(const std::string& s);
// The system's opener, found on the default search path; empty when there is none.
std::string SystemOpenerPath();
// Starts sOpener with sTarget as its one argument when the target is openable; false when refused or
// not started. On Linux the opener runs detached, as it may stay with the browser it starts.
bool StartOpener(const std::string& sOpener, const std::string& sTarget);
