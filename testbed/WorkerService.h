#pragma once

#include "testbed/Sandbox.h"

#include "shell/ChildProcess.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The worker on a sandbox as its systemd service runs it (Restart=always, RestartSec=1): started at once,
// started again one second after each launch ends, and ended as "systemctl stop" ends it (SIGTERM, then
// waited for) when the service stops or goes out of scope. What the worker prints goes to the caller's
// own output, as it would go to the journal.
class TWorkerService {
public:
    // extraEnvironment: set on top of the sandbox's for every launch.
    explicit TWorkerService(const TSandbox& sandbox,
                            const std::vector<std::pair<std::string, std::string>>& extraEnvironment = {});
    ~TWorkerService();
    TWorkerService(const TWorkerService&) = delete;
    TWorkerService& operator=(const TWorkerService&) = delete;

    // Ends the running launch and starts no other; returns when the worker has ended.
    void Stop();
    // How many launches were started.
    int Launches() const { return m_launches; }
    // A launch is running now.
    bool Running() const { return m_running; }

private:
    void Supervise();
    // Waits for the end of the launch or a stop, whichever comes first; true for a stop.
    bool WaitForEndOrStop(pid_t pid);
    // Waits up to the restart delay; true when stopped meanwhile.
    bool PauseBeforeRestart();

    TSpawnRequest m_request;
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stop = false;
    std::atomic<int> m_launches{0};
    std::atomic<bool> m_running{false};
    std::thread m_supervisor;
};
