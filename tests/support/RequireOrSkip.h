#pragma once

#include <gtest/gtest.h>
#include <string>

// A test that needs what this machine may lack stops through REQUIRE_OR_SKIP: on a developer's machine it
// skips with the reason, where the switch below is set (CI sets it) it fails, so that a machine without
// the capability never passes a fault-path test it did not run.
inline constexpr const char* cRequireAllTestsVariable = "TOLVANE_REQUIRE_ALL_TESTS";

// What a test can lack, as its message names it.
inline const std::string cNeedsRoot = "root";
inline const std::string cNeedsAccount =
    "root, an unprivileged account \"nobody\" to act for, and temporary folders that account can reach";
inline const std::string cNeedsImmutableFlag =
    "the immutable flag (root with CAP_LINUX_IMMUTABLE, on a file system that keeps the flag)";
inline const std::string cNeedsXvfb = "Xvfb (Debian package xvfb)";
inline const std::string cNeedsBindMount = "root that may make a bind mount in a mount namespace of its own";
inline const std::string cNeedsVim = "vim (Debian package vim)";

// True when the switch is set to anything but "" or "0".
bool AllTestsRequired();
// The message of the running test that cannot run here without sMissing.
std::string CannotRunWithout(const std::string& sMissing);

#define REQUIRE_OR_SKIP(bAvailable, sMissing)                                                                \
    do {                                                                                                     \
        if (bAvailable)                                                                                      \
            break;                                                                                           \
        if (AllTestsRequired())                                                                              \
            GTEST_FAIL() << CannotRunWithout(sMissing) << "; " << cRequireAllTestsVariable                   \
                         << " is set, so it must run";                                                       \
        GTEST_SKIP() << CannotRunWithout(sMissing);                                                          \
    } while (false)
