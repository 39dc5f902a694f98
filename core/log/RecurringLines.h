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
    using TClock = std::chrono::steady_clock;
    using TWriter = std::function<void(const std::string&)>;
    static constexpr std::chrono::hours cRepeatAfter{1};

    explicit TRecurringLines(TWriter writer) : m_writer(std::move(writer)) {}

    // The condition sKey holds, as sLine tells. A line other than the one it was last written with begins it
    // anew.
    void Holds(const std::string& sKey, const std::string& sLine, TClock::time_point now = TClock::now());
    // The condition sKey ended: sLine is written when it held.
    void Ends(const std::string& sKey, const std::string& sLine);

private:
    struct THeld {
        std::string sLine;
        TClock::time_point written;
        long long iRecurred = 0; // since it was last written
    };
    TWriter m_writer;
    std::map<std::string, THeld> m_held;
};

// The process's own, written to its log (WriteTextLogLine), for the core's readers.
TRecurringLines& ProcessRecurringLines();
