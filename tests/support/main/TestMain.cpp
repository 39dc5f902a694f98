// The main of the test programs without windows: every test must leave the process as it found it.
#include "tests/support/ProcessStateCheck.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    CheckProcessStateAroundEveryTest();
    return RUN_ALL_TESTS();
}
