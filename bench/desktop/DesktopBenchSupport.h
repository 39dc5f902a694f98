#pragma once

#include "testbed/Sandbox.h"

#include <chrono>
#include <ctime>
#include <functional>
#include <string>

// What the desktop's benchmarks share: the desktop application started as its program body does, on the
// offscreen platform, in a sandbox with one registered machine; and stopwatches for wall and CPU time.
class TDesktopBench {
public:
    TDesktopBench(int& argc, char** argv);
    ~TDesktopBench();
    TDesktopBench(const TDesktopBench&) = delete;
    TDesktopBench& operator=(const TDesktopBench&) = delete;

    const TSandbox& Sandbox() const { return m_sandbox; }
    // Runs the desktop's start-up; call after the sandbox holds what the windows are to show.
    void Start();

private:
    TSandbox m_sandbox;
};

// Seconds of this process's CPU time of f.
double CpuSeconds(const std::function<void()>& f);
