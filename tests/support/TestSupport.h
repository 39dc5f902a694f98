#pragma once

#include "platform/Notifier.h"

#include <string>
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

// Raised by the test end-of-program hook in place of ending the process.
struct TProgramEnded {
    int iExitCode;
};

// Records what core code shows in message boxes and turns the end of the program into TProgramEnded;
// resets the process-wide settings, and points the program's logs at a temporary folder.
class TCoreFixtureState {
public:
    TCoreFixtureState();
    ~TCoreFixtureState();
    std::vector<std::pair<TNoticeKind, std::string>> notices;
    TTempDir temp;
};
