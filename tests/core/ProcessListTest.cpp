/*
 * Checks ListRunningApps and findProcessforBundleID against real processes. TBundledProgram lays
 * out a bundle-shaped folder with an Info.plist naming the given identifier, copies sleep into it
 * and starts it for 300 seconds, keeping the child while the object lives. The tests then look up
 * those children, and the test process itself, by pid in the listed processes.
 */
#include "tests/support/TestSupport.h"

#include "platform/ProcessList.h"
#include "platform/RunningExecutable.h"
#include "shell/ChildProcess.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A program that runs from inside a bundle-shaped folder until the test ends.
class TBundledProgram {
public:
    // m_bundle first takes the given path; it is replaced by its canonical form only after the
    // folder exists, since fs::canonical needs an existing path.
    TBundledProgram(const std::string& sBundle, const std::string& sIdentifier) : m_bundle(sBundle) {
        fs::create_directories(sBundle + "/Contents/MacOS");
        WriteFileText(sBundle + "/Contents/Info.plist",
                      "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>"
                      "<key>CFBundleName</key><string>Probe</string>"
                      "<key>CFBundleIdentifier</key><string>" +
                          sIdentifier + "</string></dict></plist>\n");
        fs::copy_file("/usr/bin/sleep", sBundle + "/Contents/MacOS/probe");
        // The system names programs by their path with links resolved.
        m_bundle = fs::canonical(sBundle).string();
        m_exe = m_bundle + "/Contents/MacOS/probe";
        TSpawnRequest request;
        request.sProgram = m_exe;
        request.args = {"300"};
        request.output = TStdStream::ssNull;
        // Output goes to null so the child writes nothing into the test's output.
        m_child = std::make_unique<TChildProcess>(request);
    }
    int Pid() const { return m_child->Pid(); }
    const std::string& Bundle() const { return m_bundle; }
    const std::string& Executable() const { return m_exe; }

private:
    std::string m_bundle;
    std::string m_exe;
    std::unique_ptr<TChildProcess> m_child;
};

// The pointer points into list and is only valid while that list lives; nullptr means the pid is
// absent.
const TProcess* FindPid(const TProcessList& list, int pid) {
    const auto it = std::find_if(list.begin(), list.end(),
                                 [pid](const TProcess& p) { return p.processIdentifier == pid; });
    return it == list.end() ? nullptr : &*it;
}

// An identifier no other test uses, so tests running at the same time never see each other's programs.
std::string UniqueIdentifier() {
    return "com.quorvex.probe." + std::to_string(::getpid());
}

// Follows the build's architecture macro; on other architectures an empty value is expected.
std::string ExpectedArchitecture() {
#if defined(__x86_64__)
    return "X86_64";
#elif defined(__i386__)
    return "I386";
#else
    return "";
#endif
}

TEST(ProcessListTest, BundledAndPlainProgramsAreListed) {
    TTempDir temp;
    const TBundledProgram probe(temp.File("Probe Tool.app"), UniqueIdentifier());
    ASSERT_GT(probe.Pid(), 0);
    const TProcessList list = ListRunningApps();
    // The list is expected in ascending pid order.
    ASSERT_TRUE(std::is_sorted(list.begin(), list.end(), [](const TProcess& a, const TProcess& b) {
        return a.processIdentifier < b.processIdentifier;
    }));

    const TProcess* bundled = FindPid(list, probe.Pid());
    ASSERT_NE(bundled, nullptr);
    EXPECT_EQ(bundled->executableURLpath, probe.Executable());
    EXPECT_EQ(bundled->bundleURLpath, probe.Bundle());
    EXPECT_EQ(bundled->bundleIdentifier, UniqueIdentifier());
    EXPECT_EQ(bundled->localizedName, "Probe");
    EXPECT_EQ(bundled->executableArchitecture, ExpectedArchitecture());
    std::tm launched{};
    // The launch date must parse completely as "%H:%M:%S %Y/%m/%d"; tm_isdst = -1 lets mktime
    // choose daylight time, and the date must lie within 120 seconds of now.
    const char* end = ::strptime(bundled->launchDate.c_str(), "%H:%M:%S %Y/%m/%d", &launched);
    ASSERT_TRUE(end && *end == '\0') << bundled->launchDate;
    launched.tm_isdst = -1;
    EXPECT_LT(std::abs(std::difftime(std::mktime(&launched), std::time(nullptr))), 120.0)
        << bundled->launchDate;

    // A program outside a bundle is expected to be named by its executable's file name, with empty
    // bundle fields.
    const TProcess* self = FindPid(list, ::getpid());
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->executableURLpath, RunningExecutablePath());
    EXPECT_EQ(self->localizedName, fs::path(RunningExecutablePath()).filename().string());
    EXPECT_EQ(self->bundleURLpath, "");
    EXPECT_EQ(self->bundleIdentifier, "");
}

TEST(ProcessListTest, TheLastMatchInTheListWinsWhateverTheCase) {
    TTempDir temp;
    const std::string id = UniqueIdentifier();
    const TBundledProgram first(temp.File("First.app"), id);
    // The second identifier differs from the first only in letter case, and the expected match is
    // the entry later in the list.
    const TBundledProgram second(temp.File("Second.app"), "COM.QUORVEX.PROBE." + std::to_string(::getpid()));
    const TProcessList list = ListRunningApps();
    const TProcess* a = FindPid(list, first.Pid());
    const TProcess* b = FindPid(list, second.Pid());
    ASSERT_TRUE(a && b);
    const TProcess* later = a > b ? a : b;

    // Spaces around the identifier are expected to be trimmed; an empty or unknown identifier
    // yields pid 0 or an empty bundle path.
    const TProcess found = findProcessforBundleID("  " + id + " ");
    EXPECT_EQ(found.processIdentifier, later->processIdentifier);
    EXPECT_EQ(found.bundleURLpath, later->bundleURLpath);

    EXPECT_EQ(findProcessforBundleID("").processIdentifier, 0);
    EXPECT_EQ(findProcessforBundleID(id + ".other").bundleURLpath, "");
}

} // namespace
