#include "log/RecurringLines.h"

#include "log/LogWriter.h"

namespace {

std::string Recurred(long long iTimes) {
    return "recurred " + std::to_string(iTimes) + (iTimes == 1 ? " time" : " times");
}

} // namespace

void TRecurringLines::Holds(const std::string& sKey, const std::string& sLine, TClock::time_point now) {
    const auto it = m_held.find(sKey);
    if (it == m_held.end() || it->second.sLine != sLine) {
        m_held[sKey] = {sLine, now, 0};
        m_writer(sLine);
        return;
    }
    THeld& held = it->second;
    ++held.iRecurred;
    if (now - held.written < cRepeatAfter)
        return;
    m_writer(sLine + " (" + Recurred(held.iRecurred) + " since it was last written)");
    held.written = now;
    held.iRecurred = 0;
}

void TRecurringLines::Ends(const std::string& sKey, const std::string& sLine) {
    const auto it = m_held.find(sKey);
    if (it == m_held.end())
        return;
    const long long recurred = it->second.iRecurred;
    m_held.erase(it);
    m_writer(recurred > 0 ? sLine + " (before, it " + Recurred(recurred) + " since it was last written)"
                          : sLine);
}

TRecurringLines& ProcessRecurringLines() {
    static TRecurringLines lines(WriteTextLogLine);
    return lines;
}
