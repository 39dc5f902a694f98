#pragma once

#include <string>
#include <vector>

// The process's environment as it was when the object was made, put back when it ends (variables a test
// set, changed or removed alike), with the system root and the time zone that are read from it.
class TSavedEnvironment {
public:
    TSavedEnvironment();
    ~TSavedEnvironment();
    TSavedEnvironment(const TSavedEnvironment&) = delete;
    TSavedEnvironment& operator=(const TSavedEnvironment&) = delete;

private:
    std::vector<std::string> m_entries;
};

// Every "NAME=value" of the environment, sorted.
std::vector<std::string> EnvironmentEntries();
