#include "testbed/WorkerService.h"

#include "testbed/WorkerLaunch.h"

#include <chrono>
#include <csignal>
#include <sys/wait.h>

namespace {

constexpr auto cRestartDelay = std::chrono::seconds(1);
constexpr auto cLookInterval = std::chrono::milliseconds(50);

// The program has ended; it is left for its owner to reap, so its process id stays its own until then.
bool HasEnded(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
           info.si_pid != 0;
}

} // namespace

TWorkerService::TWorkerService(const TSandbox& sandbox,
                               const std::vector<std::pair<std::string, std::string>>& extraEnvironment)
    : m_request(WorkerRequest(sandbox)) {
    m_request.extraEnvironment.insert(m_request.extraEnvironment.end(), extraEnvironment.begin(),
                                      extraEnvironment.end());
    m_request.output = TStdStream::ssInherit;
    m_request.input = TStdStream::ssNull;
    m_supervisor = std::thread([this] { Supervise(); });
}

TWorkerService::~TWorkerService() {
    Stop();
}

void TWorkerService::Stop() {
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_stopped.notify_all();
    if (m_supervisor.joinable())
        m_supervisor.join();
}

// Only this thread signals and reaps the worker, so a signal never reaches a process id that was reused.
void TWorkerService::Supervise() {
    for (;;) {
        TChildProcess worker(m_request);
        ++m_launches;
        m_running = worker.Started();
        if (worker.Started() && WaitForEndOrStop(worker.Pid()))
            ::kill(worker.Pid(), SIGTERM);
        worker.Wait();
        m_running = false;
        if (PauseBeforeRestart())
            return;
    }
}

bool TWorkerService::WaitForEndOrStop(pid_t pid) {
    std::unique_lock lock(m_mutex);
    while (!HasEnded(pid))
        if (m_stopped.wait_for(lock, cLookInterval, [this] { return m_stop; }))
            return true;
    return false;
}

bool TWorkerService::PauseBeforeRestart() {
    std::unique_lock lock(m_mutex);
    return m_stopped.wait_for(lock, cRestartDelay, [this] { return m_stop; });
}
