/*
 * Checks how DarkModeFromGSettings decides the appearance. A script written in place of the
 * settings tool answers only the colour-scheme query, and a replaceable fallback decides when the
 * answer states no preference. Each call is expected to log the answer it got. The fixture clears
 * the fallback on teardown so that it cannot reach other tests.
 */
#include "tests/support/TestSupport.h"

#include "platform/DarkAppearance.h"
#include "process/ProcessSettings.h"

#include <gtest/gtest.h>

namespace {

class DarkAppearanceTest : public ::testing::Test {
protected:
    TCoreFixtureState state;
    ~DarkAppearanceTest() override { SetDarkAppearanceFallback(nullptr); }

    // A stand-in for gsettings that answers the colour-scheme question only.
    std::string FakeGSettings(const std::string& sAnswer) {
        const std::string path = state.temp.File("gsettings");
        WriteScript(path, "#!/bin/sh\n"
                          "[ \"$*\" = \"get org.gnome.desktop.interface color-scheme\" ] || exit 1\n"
                          "printf '%s\\n' \"" +
                              sAnswer + "\"\n");
        return path;
    }
};

TEST_F(DarkAppearanceTest, TheColourSchemeDecidesAndNoPreferenceAsksTheFallback) {
    const struct {
        const char* answer;
        bool fallback;
        bool dark;
    } cases[] = {
        {"'prefer-dark'", false, true},
        {"'prefer-light'", true, false},
        {"'default'", true, true},
        {"'default'", false, false},
        {"", true, true},
        {"'PREFER-DARK'", false, true},
    };
    for (const auto& c : cases) {
        const bool fallback = c.fallback;
        SetDarkAppearanceFallback([fallback] { return fallback; });
        // A fresh script is written on each pass; the cases show that the dark and light answers
        // are matched regardless of case, while 'default' and an empty answer defer to the
        // fallback.
        EXPECT_EQ(DarkModeFromGSettings(FakeGSettings(c.answer)), c.dark) << c.answer;
        EXPECT_EQ(AppLog().back(), std::string("Dark Mode ") + c.answer);
    }
    EXPECT_TRUE(state.notices.empty());
}

TEST_F(DarkAppearanceTest, WithoutTheToolOrAFallbackTheAppearanceIsLight) {
    EXPECT_FALSE(DarkModeFromGSettings(FakeGSettings("'default'")));
    SetDarkAppearanceFallback([] { return true; });
    // An empty path stands for a missing tool: the fallback alone decides, and with none set the
    // result is light.
    EXPECT_TRUE(DarkModeFromGSettings(""));
    SetDarkAppearanceFallback(nullptr);
    EXPECT_FALSE(DarkModeFromGSettings(""));
    // A missing tool is no error worth a message.
    EXPECT_TRUE(state.notices.empty());
}

} // namespace
