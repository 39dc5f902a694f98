#include "testbed/WorkerLaunch.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

// A line of the worker log that holds nothing but its time stamp: a job's log section ends with it.
bool IsSectionEnd(const std::string& sLine) {
    return sLine.size() == 25 && sLine.front() == ' ' && sLine.back() == ' ' && sLine[5] == '-' &&
           sLine[14] == ':';
}

// Follows the worker log from where it ended when the watch began.
class TLogWatch {
public:
    explicit TLogWatch(std::string sPath) : m_path(std::move(sPath)) { m_offset = Size(); }

    // Reads what was appended since the last call.
    void Update() {
        std::ifstream in(m_path, std::ios::binary);
        if (!in)
            return;
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        if (size < m_offset) {
            // The log rolled over: its new file is read from the start.
            m_offset = 0;
            m_partial.clear();
        }
        in.seekg(m_offset);
        const std::string chunk{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        m_offset += static_cast<std::streamoff>(chunk.size());
        m_partial += chunk;
        for (auto nl = m_partial.find('\n'); nl != std::string::npos; nl = m_partial.find('\n')) {
            m_lastEndsSection = IsSectionEnd(m_partial.substr(0, nl));
            if (m_lastEndsSection)
                ++m_sections;
            m_partial.erase(0, nl + 1);
        }
    }
    int ClosedSections() const { return m_sections; }
    // The last line written closes a job's section: the worker waits for its next cycle.
    bool Idle() const { return m_lastEndsSection && m_partial.empty(); }

private:
    std::streamoff Size() const {
        std::ifstream in(m_path, std::ios::binary | std::ios::ate);
        return in ? static_cast<std::streamoff>(in.tellg()) : 0;
    }
    std::string m_path;
    std::streamoff m_offset = 0;
    std::string m_partial;
    int m_sections = 0;
    bool m_lastEndsSection = false;
};

} // namespace

TSpawnRequest WorkerRequest(const TSandbox& sandbox, const std::string& sProgram) {
    TSpawnRequest request;
    request.sProgram = sProgram.empty() ? BuiltProgramPath("tolvaneWorker") : sProgram;
    request.args = {"usrapppath=" + sandbox.UserAppSupportPath(), "libpath=" + BuiltBundleLibraryPath()};
    request.extraEnvironment = {{"TOLVANE_ROOT", sandbox.SystemRoot()}};
    return request;
}

TWorkerLaunch RunWorkerForJobs(const TSandbox& sandbox, int iJobs, int iTimeoutSeconds,
                               const std::string& sProgram) {
    TLogWatch log(sandbox.WorkerLogFile());
    TSpawnRequest request = WorkerRequest(sandbox, sProgram);
    request.error = TStdStream::ssToOutput;
    TChildProcess worker(request);
    TWorkerLaunch launch;
    if (!worker.Started()) {
        launch.sOutput = "cannot start " + request.sProgram;
        return launch;
    }
    std::atomic<bool> ended{false};
    std::thread reader([&] {
        launch.sOutput = worker.ReadOutputToEnd();
        ended = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(iTimeoutSeconds);
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        log.Update();
        if (log.ClosedSections() >= iJobs && log.Idle())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!ended) {
        ::kill(worker.Pid(), SIGTERM);
        launch.bStopped = true;
    }
    reader.join();
    const int status = worker.Wait();
    launch.iExitCode = worker.EndedBySignal() ? -1 : status;
    log.Update();
    launch.bJobsDone = log.ClosedSections() >= iJobs;
    return launch;
}
