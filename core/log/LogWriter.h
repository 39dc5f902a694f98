#pragma once

#include <stdexcept>
#include <string>

// Plain-text log files: one time-stamped line appended per call, the file opened and closed each time,
// rolled over past one mebibyte into at most nine older generations. A line never holds a control
// character or invalid UTF-8 of its own (they are written as visible escapes) nor more than a few KiB (a
// longer message is cut, so a value from a file or the database cannot fill the disk), a file that belongs to
// another user is never written, and a line that cannot be written goes to standard error instead: logging
// never ends the work that logs.

// Raised when a file the program must write cannot be written.
class EInOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr long long cLogRolloverSize = 1'048'576;
// The most bytes of one message a line keeps, escapes included; a longer message is cut there and ends with
// a note of its full length. A file is rolled over before a line once it is past its size, so no file grows
// past cLogRolloverSize plus one line, and a log with its nine older generations stays within ten times that.
constexpr size_t cMaxLogMessageBytes = 4096;

// The message as a log line holds it: control characters escaped (Utf8Visible) and cut to
// cMaxLogMessageBytes.
std::string LogMessageText(const std::string& sLine);

void DebugWriteln(const std::string& sText);
// " yyyy-mm-dd hh:nn:ss.zzz " for the current local time.
std::string DateTimeStamp();
bool CreateIfNotExistsPath(const std::string& sFolder);
bool CreateIfNotExistsFile(const std::string& sFile);
void CreateRollOverFile(const std::string& sFile);
void WriteLogLine(const std::string& sFolder, const std::string& sFileName, const std::string& sLine);
void WriteAppLogLine(const std::string& sLine);
void WriteSysLogLine(const std::string& sLine);
// The log of the program that runs: the system log in a program without windows (sProgName set), else the
// application log. The database layer and the core's readers log through it.
void WriteTextLogLine(const std::string& sLine);
