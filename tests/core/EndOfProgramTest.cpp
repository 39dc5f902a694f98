/*
 * Checks the shutdown path: StopApplication runs each registered close step in the order it was
 * added, carrying on past a step that throws, and then ends through the hook with its code, while
 * EndProgram goes straight to the hook. SetUp clears earlier registrations and installs a hook
 * that records the code and throws, so the test keeps running.
 */
#include "tests/support/TestSupport.h"

#include "platform/EndOfProgram.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class EndOfProgramTest : public ::testing::Test {
protected:
    TCoreFixtureState state;
    std::vector<std::string> order;

    void SetUp() override {
        ResetEndOfProgram();
        SetEndOfProgramHook([this](int code) {
            order.push_back("end " + std::to_string(code));
            throw TProgramEnded{code};
        });
    }
};

TEST_F(EndOfProgramTest, StopRunsTheRegisteredStepsInOrderThenEndsThroughTheHook) {
    AddCloseStep([this] { order.push_back("close the database"); });
    AddCloseStep([this] {
        order.push_back("a step that fails");
        throw std::runtime_error("cannot close");
    });
    AddCloseStep([this] { order.push_back("quit the event loop"); });
    EXPECT_THROW(StopApplication(3), TProgramEnded);
    EXPECT_EQ(order, (std::vector<std::string>{"close the database", "a step that fails",
                                               "quit the event loop", "end 3"}));

    order.clear();
    EXPECT_THROW(EndProgram(1), TProgramEnded);
    EXPECT_EQ(order, std::vector<std::string>{"end 1"});
}

TEST_F(EndOfProgramTest, HookThatReturnsStillEndsTheProcess) {
    // Run in a forked child, because a hook that returns must still leave the process ending with
    // code 7.
    TForkedChild child([]() -> bool {
        ResetEndOfProgram();
        AddCloseStep([] {});
        SetEndOfProgramHook([](int) {});
        StopApplication(7);
    });
    EXPECT_EQ(child.Wait(), 7);
}

} // namespace
