#include "copy/CopyThread.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace {

// A copy thread whose work raises reports the reason instead of ending the program.
TEST(CopyThreadTest, WorkThatRaisesReportsItsReason) {
    std::string reason;
    bool done = false;
    StartCopyThread([] { throw std::runtime_error("cannot take the rights"); },
                    [&](const std::string& sReason) { reason = sReason; })
        .join();
    EXPECT_EQ(reason, "cannot take the rights");
    StartCopyThread([&] { done = true; }, [&](const std::string&) { reason = "called"; }).join();
    EXPECT_TRUE(done);
    EXPECT_EQ(reason, "cannot take the rights");
}

} // namespace
