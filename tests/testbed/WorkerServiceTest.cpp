#include "testbed/WorkerService.h"
#include "testbed/Sandbox.h"
#include "tests/support/TestWorker.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Waits for the condition for at most a minute; whether it came true.
bool WaitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return condition();
}

class WorkerServiceTest : public ::testing::Test {
protected:
    TSandbox sandbox;

    void SetUp() override {
        sandbox.CreateDatabase(4);
        sandbox.WriteEnvironmentFile();
    }
};

// Like the unit's Restart=always: a launch that ends by itself is followed by the next.
TEST_F(WorkerServiceTest, StartsTheWorkerAgainAfterEachLaunchUntilItIsStopped) {
    TWorkerService service(sandbox, WorkerKnobEnvironment({.iCycles = 1, .iCyclePauseMs = 10}));
    EXPECT_TRUE(WaitFor([&] { return service.Launches() >= 3; })) << service.Launches();
    service.Stop();
    EXPECT_FALSE(service.Running());
}

// Like "systemctl stop": the running launch is ended, however long it would have run.
TEST_F(WorkerServiceTest, StopEndsTheRunningLaunch) {
    TWorkerService service(sandbox);
    ASSERT_TRUE(WaitFor([&] { return service.Running(); }));
    service.Stop();
    EXPECT_FALSE(service.Running());
    EXPECT_EQ(service.Launches(), 1);
}

} // namespace
