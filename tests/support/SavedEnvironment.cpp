/*
 * Records the sorted environment at construction; the destructor unsets every current variable,
 * sets each recorded one again, then reloads the system root and the time zone that are read from
 * the environment.
 */
#include "tests/support/SavedEnvironment.h"

#include "platform/SystemRoot.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

std::vector<std::string> EnvironmentEntries() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry)
        entries.emplace_back(*entry);
    std::sort(entries.begin(), entries.end());
    return entries;
}

TSavedEnvironment::TSavedEnvironment() : m_entries(EnvironmentEntries()) {}

TSavedEnvironment::~TSavedEnvironment() {
    for (const std::string& entry : EnvironmentEntries())
        ::unsetenv(entry.substr(0, entry.find('=')).c_str());
    for (const std::string& entry : m_entries) {
        const size_t equals = entry.find('=');
        // An entry without '=' cannot be set again and is skipped.
        if (equals == std::string::npos)
            continue;
        ::setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
    TSystemRoot::Reload();
    ::tzset();
}
