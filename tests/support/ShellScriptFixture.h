#pragma once

#include "tests/support/TestSupport.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

// True when the process has no child at all: nothing was started, or what was started has been reaped.
inline bool NoChildLeft() {
    errno = 0;
    return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// The core's settings and a folder in which a test writes the scripts that the runners start.
class TShellScriptFixture : public ::testing::Test {
protected:
    TCoreFixtureState state;
    TTempDir dir;

    std::string Script(const std::string& sName, const std::string& sText) {
        const std::string path = dir.File(sName);
        WriteScript(path, sText);
        return path;
    }
};
