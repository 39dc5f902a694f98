/*
 * Registers a gtest listener that reads each probe's text before every test and again after it,
 * and adds a failure naming the probe and the differing lines when the texts differ. The core
 * probes cover the environment, the system root, the database bounds, the working folder and the
 * processes whose parent is this one; callers append their own probes.
 */
#include "tests/support/ProcessStateCheck.h"

#include "tests/support/SavedEnvironment.h"
#include "tests/support/TestSupport.h"

#include "db/AppDB.h"
#include "platform/SystemRoot.h"
#include "util/StringUtil.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The lines of one text that the other lacks, each with the prefix.
std::string LinesOnlyIn(const std::string& sText, const std::string& sOther, const std::string& sPrefix) {
    const std::vector<std::string> others = SplitLines(sOther);
    std::string text;
    for (const std::string& line : SplitLines(sText))
        if (std::find(others.begin(), others.end(), line) == others.end())
            text += sPrefix + line + "\n";
    return text;
}

std::string DatabaseBounds() {
    const std::optional<TDatabaseBounds> bounds = TAppDB::ConnectionBounds();
    std::string text = bounds ? "values " + std::to_string(bounds->iMaxValueBytes) + ", step " +
                                    std::to_string(bounds->iMaxStepMs) + " ms, heap " +
                                    std::to_string(bounds->iMaxHeapBytes) + ", busy " +
                                    std::to_string(bounds->iBusyTimeoutMs) + " ms"
                              : "none";
    // A negative argument makes sqlite3_hard_heap_limit64 only report the current limit, so
    // reading the probe changes nothing.
    return text + "; heap limit " + std::to_string(sqlite3_hard_heap_limit64(-1));
}

// Every process whose parent is this one, running or ended and not reaped.
std::string Children() {
    const std::string self = std::to_string(::getpid());
    std::vector<std::string> children;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string stat = ReadFileText(entry.path().string() + "/stat");
        // "pid (name) state ppid ...": the name may hold anything, so the fields start after the last ')'.
        const size_t close = stat.rfind(')');
        // Texts without a ')' or too short to reach the parent field, such as /proc entries that
        // are not processes, are skipped.
        if (close == std::string::npos || stat.size() < close + 4)
            continue;
        // After ')' come a space, the state letter and a space: in "123 (sh) S 45 ..." the ')' is
        // at 7, so the parent pid starts at 11.
        const size_t ppid = close + 4;
        const size_t end = stat.find(' ', ppid);
        // Comparing the whole field up to the next space means pid 45 does not match a parent
        // field of 451.
        if (stat.compare(ppid, end - ppid, self) == 0)
            children.push_back(stat.substr(0, close + 1));
    }
    return Joined(children);
}

std::vector<TStateProbe> CoreProbes() {
    return {
        {"the environment", [] { return Joined(EnvironmentEntries()); }},
        {"the system root", [] { return TSystemRoot::Prefix(); }},
        {"the database bounds", DatabaseBounds},
        {"the working folder",
         [] {
             std::error_code ec;
             const std::string folder = std::filesystem::current_path(ec).string();
             return ec ? "none: " + ec.message() : folder;
         }},
        {"the children", Children},
    };
}

class TProcessStateCheck : public testing::EmptyTestEventListener {
public:
    explicit TProcessStateCheck(std::vector<TStateProbe> probes) : m_probes(std::move(probes)) {}

    void OnTestStart(const testing::TestInfo&) override {
        m_before.clear();
        for (const TStateProbe& probe : m_probes)
            m_before.push_back(probe.read());
    }

    // Runs after the fixture is gone and before the result is printed, so the test itself fails.
    void OnTestEnd(const testing::TestInfo&) override {
        // Bounding by m_before guards a test end without a recorded start.
        for (size_t i = 0; i < m_probes.size() && i < m_before.size(); ++i) {
            const std::string after = m_probes[i].read();
            if (after != m_before[i])
                ADD_FAILURE() << "The test did not put back " << m_probes[i].sName << ".\n"
                              << LinesOnlyIn(m_before[i], after, "before: ")
                              << LinesOnlyIn(after, m_before[i], "after:  ");
        }
    }

private:
    std::vector<TStateProbe> m_probes;
    std::vector<std::string> m_before;
};

} // namespace

void CheckProcessStateAroundEveryTest(std::vector<TStateProbe> extraProbes) {
    std::vector<TStateProbe> probes = CoreProbes();
    probes.insert(probes.end(), extraProbes.begin(), extraProbes.end());
    // gtest's listener list takes ownership of the appended listener and deletes it.
    testing::UnitTest::GetInstance()->listeners().Append(new TProcessStateCheck(std::move(probes)));
}
