#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// A test server written in Python (a script of this folder, run by the system's Python) that listens on a
// free port of 127.0.0.1, prints "PORT <n>" once ready and stops when its standard input closes, so it
// never outlives the test that started it.
class TScriptServerProcess {
public:
    // Throws when the server does not start.
    TScriptServerProcess(const std::string& sScript, const std::vector<std::string>& arguments);
    ~TScriptServerProcess();
    TScriptServerProcess(const TScriptServerProcess&) = delete;
    TScriptServerProcess& operator=(const TScriptServerProcess&) = delete;

    int Port() const { return m_port; }

private:
    void Stop();
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_port = 0;
};

// The lines of a text, without the empty ones.
std::vector<std::string> NonEmptyLines(const std::string& sText);
