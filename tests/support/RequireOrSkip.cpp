/*
 * Decides whether a test lacking a capability fails or skips, and builds the message naming the
 * running test and what it needs.
 */
#include "tests/support/RequireOrSkip.h"

#include <cstdlib>
#include <string_view>

bool AllTestsRequired() {
    const char* value = std::getenv(cRequireAllTestsVariable);
    return value && std::string_view(value) != "" && std::string_view(value) != "0";
}

std::string CannotRunWithout(const std::string& sMissing) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test the message names "this test".
    const std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "this test";
    return "cannot run here: " + name + " needs " + sMissing;
}
