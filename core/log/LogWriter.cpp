#include "log/LogWriter.h"

#include "process/ProcessSettings.h"
#include "rights/FileRights.h"
#include "util/DateTime.h"
#include "util/FileDescriptor.h"
#include "util/FileSystem.h"
#include "util/NoFollow.h"
#include "util/Utf8.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Logs lie in user folders and /tmp, so a planted link must never redirect the write, and a pipe planted
// at the log's name must not block the open.
TFileDescriptor OpenLog(const std::string& sFile, int flags, struct stat& st) {
    return OpenNoFollow(sFile, flags | O_WRONLY, st, 0644);
}

bool WriteAll(const TFileDescriptor& fd, const std::string& s) {
    return WriteAllToFd(fd.Get(), s.data(), s.size());
}

// Creates a missing file holding one first line; false when it could not be created.
bool CreateWithFirstLine(const std::string& sFile, const char* sFirstLine) {
    struct stat st {};
    const TFileDescriptor fd = OpenLog(sFile, O_CREAT | O_EXCL, st);
    return fd.IsOpen() && WriteAll(fd, std::string(sFirstLine) + "\n");
}

// A line that does not reach its file goes to standard error instead; the work that logs it goes on.
void LogLineLost(const std::string& sFile, const std::string& sWhy, const std::string& sLine) {
    std::cerr << "Log " << sFile << " " << sWhy << ":" << DateTimeStamp() << sLine << std::endl;
}

// What lies at the name (not followed) belongs to the user the calling thread writes as.
bool IsOwnFile(const std::string& sFile) {
    struct stat st {};
    return ::lstat(sFile.c_str(), &st) == 0 && st.st_uid == ThreadFileOwner();
}

std::string Failed(const char* sWhat) {
    return std::string(sWhat) + " (" + std::strerror(errno) + ")";
}

// The longest start of s, at most iMax bytes, that does not end inside a UTF-8 sequence.
std::string Utf8Prefix(const std::string& s, size_t iMax) {
    if (s.size() <= iMax)
        return s;
    std::string head = s.substr(0, iMax);
    head.resize(head.size() - Utf8IncompleteTailLength(head));
    return head;
}

} // namespace

std::string LogMessageText(const std::string& sLine) {
    // Escaping takes at most four bytes for one, so a start of the message that long is enough; the rest is
    // never copied.
    const std::string visible = Utf8Visible(sLine.substr(0, cMaxLogMessageBytes + 1));
    if (sLine.size() <= cMaxLogMessageBytes && visible.size() <= cMaxLogMessageBytes)
        return visible;
    const std::string note = " [cut, the message has " + std::to_string(sLine.size()) + " bytes]";
    return Utf8Prefix(visible, cMaxLogMessageBytes - note.size()) + note;
}

void DebugWriteln(const std::string& sText) {
    std::cout << sText << '\n' << std::flush;
}

std::string DateTimeStamp() {
    std::string stamp(1, ' ');
    stamp += DateTimeToISO(Now());
    stamp += ' ';
    stamp[11] = ' ';
    return stamp;
}

bool CreateIfNotExistsPath(const std::string& sFolder) {
    if (DirectoryExists(sFolder))
        return true;
    std::error_code ec;
    std::filesystem::create_directories(sFolder, ec);
    return DirectoryExists(sFolder);
}

bool CreateIfNotExistsFile(const std::string& sFile) {
    if (FileExists(sFile))
        return true;
    // Quietly: standard output is the user's terminal or the service's journal, and a file that cannot be
    // created is reported with the line that was lost.
    CreateWithFirstLine(sFile, "Creating new log...");
    return FileExists(sFile);
}

void CreateRollOverFile(const std::string& sFile) {
    if (!FileExists(sFile)) {
        CreateWithFirstLine(sFile, "Creating new log...");
        return;
    }
    if (getFileSize(sFile) <= cLogRolloverSize)
        return;
    std::remove((sFile + ".9").c_str());
    for (int n = 8; n >= 1; --n) {
        const std::string from = sFile + "." + std::to_string(n);
        if (FileExists(from))
            std::rename(from.c_str(), (sFile + "." + std::to_string(n + 1)).c_str());
    }
    // When the current file cannot be moved aside it stays the current file: starting a new one over it
    // would throw its lines away.
    if (std::rename(sFile.c_str(), (sFile + ".1").c_str()) != 0)
        return;
    CreateWithFirstLine(sFile, "Rollover new log...");
}

void WriteLogLine(const std::string& sFolder, const std::string& sFileName, const std::string& sLine) {
    // A program that set up no log (a benchmark, a tool of the tests) keeps none.
    if (sFolder.empty())
        return;
    // Values in a line come from the database, files, disks and tools: none may start a line of its own,
    // carry a terminal's command or make the file something other than UTF-8 text.
    const std::string line = LogMessageText(sLine);
    const std::string sFile = sFolder + sFileName;
    if (!CreateIfNotExistsPath(sFolder) || !CreateIfNotExistsFile(sFile))
        return LogLineLost(sFile, Failed("cannot be created"), line);
    // A log in a shared folder (/tmp) may have been made by someone else before the program ran: only the
    // writer's own file is rolled over or written.
    if (!IsOwnFile(sFile))
        return LogLineLost(sFile, "belongs to another user", line);
    CreateRollOverFile(sFile);
    struct stat st {};
    TFileDescriptor fd = OpenLog(sFile, O_APPEND, st);
    if (!fd.IsOpen())
        return LogLineLost(sFile, Failed("cannot be opened"), line);
    // Only a regular file takes the line: a pipe or a device there is refused like a file that cannot be
    // opened.
    if (!S_ISREG(st.st_mode))
        return LogLineLost(sFile, "is not a regular file", line);
    if (st.st_uid != ThreadFileOwner())
        return LogLineLost(sFile, "belongs to another user", line);
    const bool ok = WriteAll(fd, DateTimeStamp() + line + "\n") && fd.Close();
    if (!ok)
        LogLineLost(sFile, Failed("cannot be written"), line);
}

void WriteAppLogLine(const std::string& sLine) {
    WriteLogLine(sUserAppLogPath, sAppLogFileName, sLine);
}

void WriteSysLogLine(const std::string& sLine) {
    // The debug log lies in the user's folder and is written with the user's rights; the system log is the
    // program's own.
    try {
        if (bDebugLogging) {
            const TUserRights asUser;
            WriteLogLine(sUserAppLogPath, "Debugging.log", sLine);
        } else {
            const TOwnRights own;
            WriteLogLine(sSystemLogPath, sSystemLogFileName, sLine);
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << ":" << DateTimeStamp() << LogMessageText(sLine) << std::endl;
    }
}

void WriteTextLogLine(const std::string& sLine) {
    if (!sProgName.empty())
        WriteSysLogLine(sLine);
    else
        WriteAppLogLine(sLine);
}
