#include "log/RecurringLines.h"

#include "log/LogWriter.h"
#include "rights/FileRights.h"
#include "util/AtomicFile.h"
#include "util/ReadOnlyFile.h"

#include <sstream>

namespace {

// A state file holds a few conditions; one far larger was not written by the program and is not read.
constexpr size_t cMaxStateBytes = 256 * 1024;
constexpr size_t cMaxHeld = 64;

std::string Recurred(long long iTimes) {
    return "recurred " + std::to_string(iTimes) + (iTimes == 1 ? " time" : " times");
}

} // namespace

void TRecurringLines::Write(const std::string& sLine) {
    m_writer(sLine);
    Save();
}

void TRecurringLines::Holds(const std::string& sKey, const std::string& sLine, TClock::time_point now) {
    const auto it = m_held.find(sKey);
    if (it == m_held.end() || it->second.sLine != sLine) {
        // Past the conditions one program can hold, a line is written as it comes, as any other.
        if (it == m_held.end() && m_held.size() >= cMaxHeld) {
            m_writer(sLine);
            return;
        }
        m_held[sKey] = {sLine, now, 0};
        Write(sLine);
        return;
    }
    THeld& held = it->second;
    ++held.iRecurred;
    // A clock set back counts as the hour gone by, so a line is never held back for long.
    if (now - held.written < cRepeatAfter && now >= held.written)
        return;
    const long long recurred = held.iRecurred;
    held.written = now;
    held.iRecurred = 0;
    Write(sLine + " (" + Recurred(recurred) + " since it was last written)");
}

void TRecurringLines::Ends(const std::string& sKey, const std::string& sLine) {
    const auto it = m_held.find(sKey);
    if (it == m_held.end())
        return;
    const long long recurred = it->second.iRecurred;
    m_held.erase(it);
    Write(recurred > 0 ? sLine + " (before, it " + Recurred(recurred) + " since it was last written)"
                       : sLine);
}

// Each condition as a line of its numbers and lengths, then its key and its line as they are.
void TRecurringLines::Save() const {
    if (m_stateFile.empty())
        return;
    std::string text;
    for (const auto& [key, held] : m_held)
        text +=
            std::to_string(
                std::chrono::duration_cast<std::chrono::seconds>(held.written.time_since_epoch()).count()) +
            " " + std::to_string(held.iRecurred) + " " + std::to_string(key.size()) + " " +
            std::to_string(held.sLine.size()) + "\n" + key + held.sLine + "\n";
    const TOwnRights own;
    WriteFileAtomically(m_stateFile, text);
}

void TRecurringLines::KeepIn(const std::string& sStateFile) {
    m_stateFile = sStateFile;
    std::string text;
    {
        const TOwnRights own;
        if (!TReadOnlyFile(sStateFile, false).ReadAll(cMaxStateBytes, text))
            return;
    }
    std::istringstream in(text);
    long long written = 0;
    long long recurred = 0;
    size_t keyBytes = 0;
    size_t lineBytes = 0;
    while (m_held.size() < cMaxHeld && in >> written >> recurred >> keyBytes >> lineBytes &&
           in.get() == '\n' && keyBytes <= text.size() && lineBytes <= text.size() - keyBytes) {
        std::string key(keyBytes, '\0');
        std::string line(lineBytes, '\0');
        if (!in.read(key.data(), static_cast<std::streamsize>(keyBytes)) ||
            !in.read(line.data(), static_cast<std::streamsize>(lineBytes)) || in.get() != '\n')
            break;
        m_held[key] = {line, TClock::time_point(std::chrono::seconds(written)), recurred};
    }
}

void TRecurringLines::Forget() {
    m_held.clear();
    m_stateFile.clear();
}

TRecurringLines& ProcessRecurringLines() {
    static TRecurringLines lines(WriteTextLogLine);
    return lines;
}
