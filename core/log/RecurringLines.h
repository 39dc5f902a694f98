#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>

// A condition met again and again (a database refused or read-only, a settings file that is damaged, met in
// every cycle) is written when it begins, then at most once an hour with how often it recurred meanwhile, and
// once when it ends: a condition of days neither fills the log, pushing its history out, nor goes unseen.
class TRecurringLines {
public:
    using TClock = std::chrono::system_clock;
    using TWriter = std::function<void(const std::string&)>;
    static constexpr std::chrono::hours cRepeatAfter{1};

    explicit TRecurringLines(TWriter writer) : m_writer(std::move(writer)) {}

    // The condition sKey holds, as sLine tells. A line other than the one it was last written with begins it
    // anew.
    void Holds(const std::string& sKey, const std::string& sLine, TClock::time_point now = TClock::now());
    // The condition sKey ended: sLine is written when it held.
    void Ends(const std::string& sKey, const std::string& sLine);

    // From now on what is held outlives the process in sStateFile (read here, rewritten when a line is
    // written): a program started again and again, as the worker is every quarter of an hour, writes a
    // condition that lasts once, not once a start. The file is the program's own, written with its rights.
    void KeepIn(const std::string& sStateFile);
    // Writes the counts of what recurred since the last line to the state file (at the end of a launch).
    void Save() const;
    // Holds nothing and keeps nothing from now on, as a program that has not yet written a line.
    void Forget();

private:
    struct THeld {
        std::string sLine;
        TClock::time_point written;
        long long iRecurred = 0; // since it was last written
    };
    void Write(const std::string& sLine);
    TWriter m_writer;
    std::map<std::string, THeld> m_held;
    std::string m_stateFile;
};

// The process's own, written to its log (WriteTextLogLine).
TRecurringLines& ProcessRecurringLines();
